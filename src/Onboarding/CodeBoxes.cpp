#include "Onboarding/CodeBoxes.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Palette.h"
#include "Onboarding/Shake.h"
#include "Support/Localized.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QVariantAnimation>

namespace quendle {

namespace {
// The row keeps room on both sides for the swing of a shake.
constexpr int swingRoom = Shake::amplitude;

// The hidden field lies over the boxes: its caret would show between them.
class NoCaretStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override
    {
        if (metric == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QStyle* noCaretStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new NoCaretStyle;
        style->setParent(qApp);
    }
    return style;
}
} // namespace

CodeBoxes::CodeBoxes(QWidget* parent)
    : QWidget(parent)
    , m_field(new QLineEdit(this))
    , m_shake(new QVariantAnimation(this))
{
    setFixedSize(count * boxWidth + (count - 1) * spacing + 2 * swingRoom, boxHeight);
    // The keyboard goes straight to the hidden field; the row itself is never a stop of its own.
    // The policy comes first: once the field is the proxy, it would be handed on to the field,
    // which Tab would then pass by.
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(m_field);
    setCursor(Qt::IBeamCursor);
    // Invisible but able to hold the keyboard, so typing, deleting and pasting reach it. It lies
    // over the row of boxes, where assistive technology shows the field to be.
    m_field->setGeometry(boxRect(0).united(boxRect(count - 1)));
    m_field->setFrame(false);
    m_field->setStyle(noCaretStyle());
    m_field->setStyleSheet(QStringLiteral("background: transparent; color: transparent;"));
    m_field->setAccessibleName(localized("Code from the email"));
    m_field->installEventFilter(this);
    // Around the six boxes, also when a problem draws them all red or six digits leave none
    // waiting for the next one.
    FocusRing::attach(*this, [this] {
        return FocusRing::Shape {
            QRectF(boxRect(0).united(boxRect(count - 1))).translated(shakeOffset(), 0), 12
        };
    });
    connect(m_field, &QLineEdit::textEdited, this, &CodeBoxes::edited);
    // The boxes show neither a selection nor a caret: the next digit always fills the active
    // box, and Backspace takes the last digit, never more.
    connect(m_field, &QLineEdit::selectionChanged, this, [this] {
        if (m_field->hasSelectedText())
            m_field->deselect();
    });
    connect(m_field, &QLineEdit::cursorPositionChanged, this,
        [this] { m_field->setCursorPosition(int(m_field->text().size())); });
    connect(m_field, &QLineEdit::returnPressed, this, &CodeBoxes::confirmed);
    m_shake->setEasingCurve(QEasingCurve::Linear);
    m_shake->setDuration(Shake::durationMs);
    connect(m_shake, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_times = value.toDouble();
        update();
    });
}

bool CodeBoxes::isActive(int index, bool focused, int digits)
{
    // With six digits typed no index from 0 to 5 matches, so no box is active.
    return focused && index == digits;
}

FieldFrame::Stroke CodeBoxes::border(int index, Problem problem, bool focused, int digits)
{
    // A wrong code comes before focus: all boxes get this border, the active one included.
    if (problem == SignInModel::CodeProblem::wrong)
        return { Palette::recording(), 1.5 };
    if (isActive(index, focused, digits))
        return { Palette::accent(), 2 };
    return { Palette::controlBorder(), 0.5 };
}

void CodeBoxes::display(const QString& code, Problem problem, int shakes)
{
    // Equal text is not set again, because setText() moves the cursor to the end and drops the
    // selection and the undo history.
    if (m_field->text() != code)
        m_field->setText(code);
    const int previous = m_shakes;
    m_code = code;
    m_problem = problem;
    m_shakes = shakes;
    // A counter that stays equal or falls is stored without a shake.
    if (shakes > previous)
        shakeFrom(previous, shakes);
    update();
}

void CodeBoxes::shakeFrom(int previous, int current)
{
    // Several increments at once still shake once, ending at rest.
    m_shake->stop();
    // Going from 1 to 4 runs only from 3 to 4, which is one shake.
    m_shake->setStartValue(double(std::max(previous, current - 1)));
    m_shake->setEndValue(double(current));
    m_shake->start();
}

double CodeBoxes::shakeOffset() const
{
    return Shake(m_times).offset();
}

bool CodeBoxes::isShaking() const
{
    return m_shake->state() == QAbstractAnimation::Running;
}

QRect CodeBoxes::boxRect(int index) const
{
    return QRect(swingRoom + index * (boxWidth + spacing), 0, boxWidth, boxHeight);
}

void CodeBoxes::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(shakeOffset(), 0);
    painter.setFont(DesignFont::monospaced(24, QFont::Medium));
    const bool focused = m_field->hasFocus();
    const int digits = int(m_code.size());
    for (int index = 0; index < count; ++index) {
        const QRectF box(boxRect(index));
        ControlDrawing::fillRounded(painter, box, 12, Palette::control());
        const FieldFrame::Stroke stroke = border(index, m_problem, focused, digits);
        ControlDrawing::strokeInside(painter, box, 12, stroke.width, stroke.colour);
        if (index < digits) {
            painter.setPen(m_problem == SignInModel::CodeProblem::expired ? Palette::tertiary()
                                                                          : Palette::ink());
            painter.drawText(box, Qt::AlignCenter, m_code.mid(index, 1));
        }
    }
}

void CodeBoxes::mousePressEvent(QMouseEvent*)
{
    m_field->setFocus(Qt::MouseFocusReason);
}

bool CodeBoxes::eventFilter(QObject* watched, QEvent* event)
{
    // The active box's border depends on the field's focus, which repaints only the field by
    // itself. The event is passed on, so the field still handles it.
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quendle
