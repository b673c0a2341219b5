#include "DesignSystem/FieldFrame.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Palette.h"
#include "Platform/Appearance/ColorScheme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace quendle {

namespace {

void stripChrome(QWidget& editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(&editor))
        line->setFrame(false);
    if (auto* frame = qobject_cast<QFrame*>(&editor))
        frame->setFrameShape(QFrame::NoFrame);
    // Only these: the rest comes from the window, after a change of the scheme too.
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Palette::ink());
    palette.setColor(QPalette::PlaceholderText, Palette::tertiary());
    editor.setPalette(palette);
    editor.setAutoFillBackground(false);
    if (auto* text = qobject_cast<QPlainTextEdit*>(&editor))
        text->viewport()->setAutoFillBackground(false);
}

} // namespace

FieldFrame::FieldFrame(
    QWidget* editor, QMargins insets, double radius, BorderRule border, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_radius(radius)
    , m_border(std::move(border))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(insets);
    layout->setSpacing(0);
    layout->addWidget(editor);
    stripChrome(*editor);
    ColorScheme::observeChanges(this, [this] {
        stripChrome(*m_editor);
        update();
    });
    editor->installEventFilter(this);
    setFocusProxy(editor);
    // The keyboard's place shows around the field as around every other control; a caret
    // alone is easily missed, and it blinks.
    FocusRing::attach(*this, [this] { return FocusRing::Shape { QRectF(rect()), m_radius }; });
}

FieldFrame::Stroke FieldFrame::border() const
{
    return m_border(m_editor->hasFocus());
}

void FieldFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(rect());
    ControlDrawing::fillRounded(painter, shape, m_radius, Palette::control());
    const Stroke stroke = border();
    ControlDrawing::strokeInside(painter, shape, m_radius, stroke.width, stroke.colour);
}

bool FieldFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

// The inset around the text belongs to the field too.
void FieldFrame::mousePressEvent(QMouseEvent*)
{
    m_editor->setFocus(Qt::MouseFocusReason);
}

} // namespace quendle
