#include "TabPill.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/ReturnPress.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace quendle {

namespace {

QFont labelFont()
{
    return DesignFont::system(13, QFont::Medium);
}

// Assistive technology sees a pill as a page tab, selected when its tab is the current one.
class TabPillAccessible final : public QAccessibleWidget {
public:
    explicit TabPillAccessible(TabPill* pill)
        : QAccessibleWidget(pill, QAccessible::PageTab)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return pill()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        // The base class's flags, such as focus and disabled, are kept and the two for selection
        // added.
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = pill()->isSelected();
        return state;
    }
    QStringList actionNames() const override { return { pressAction() }; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            pill()->click();
    }

private:
    // The cast holds because the factory makes this interface for pills only.
    TabPill* pill() const { return static_cast<TabPill*>(widget()); }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    // Qt passes the class name from the meta-object, namespace included. Null for other classes
    // lets Qt go on to its remaining factories.
    if (className == QLatin1String("quendle::TabPill") && object && object->isWidgetType())
        return new TabPillAccessible(static_cast<TabPill*>(object));
    return nullptr;
}

} // namespace

TabPill::TabPill(QString title, bool isSelected, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_isSelected(isSelected)
    , m_action(std::move(action))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setText(title);
    setFont(labelFont());
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    // Return chooses the focused tab as Space does.
    ReturnPress::install(*this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

QSize TabPill::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up so that the label is not cut: a text 40.2 wide and 15.6 high gives 41 + 22 by 16
    // + 8, a pill of 63 by 24.
    const int labelWidth = int(std::ceil(DesignFont::width(text(), font())));
    const int labelHeight = int(std::ceil(metrics.height()));
    return { labelWidth + 2 * horizontalInset, labelHeight + 2 * verticalInset };
}

void TabPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_isSelected)
        paintPlate(painter);
    painter.setFont(font());
    painter.setPen(m_isSelected ? Palette::ink() : Palette::secondary());
    const QRect label
        = rect().adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    painter.drawText(label, Qt::AlignCenter, text());
    ControlDrawing::focusRing(painter, *this, QRectF(rect()), cornerRadius);
}

// The plate: a control-coloured rounded rectangle on a faint shadow one point down, with a
// half-point border inside its edge.
void TabPill::paintPlate(QPainter& painter) const
{
    // One point is left free at the bottom for the shadow: in a pill 24 high the plate spans 0 to
    // 23 and the shadow 1 to 24.
    const QRectF plate = QRectF(rect()).adjusted(0, 0, 0, -1);
    QPainterPath shadow;
    shadow.addRoundedRect(plate.translated(0, 1), cornerRadius, cornerRadius);
    painter.fillPath(shadow, Palette::systemBlack(0.08));

    QPainterPath fill;
    fill.addRoundedRect(plate, cornerRadius, cornerRadius);
    painter.fillPath(fill, Palette::control());

    const double borderWidth = 0.5;
    // A pen is centred on its path, so the path moves in by half the width, 0.25, to keep the
    // stroke within the plate. The radius shrinks by as much, to 8.75, and the curves stay
    // parallel.
    const QRectF inner
        = plate.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    painter.setPen(QPen(Palette::controlBorder(), borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, cornerRadius - borderWidth / 2, cornerRadius - borderWidth / 2);
}

} // namespace quendle
