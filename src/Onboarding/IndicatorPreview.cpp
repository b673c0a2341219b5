/*
 * Paints from back to front: the shadow, the filled capsule, its edge line, then the dot and the
 * bars as one centred group. The drawing is laid out from capsule(), and the widget's fixed size
 * is that rectangle plus the shadow room on each side, 136 by 54.
 */
#include "Onboarding/IndicatorPreview.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/Palette.h"

#include <QPainter>

namespace quendle {

namespace {
constexpr double capsuleWidth = 112;
constexpr double capsuleHeight = 30;
constexpr double shadowRoom = 12;
} // namespace

IndicatorPreview::IndicatorPreview(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(int(capsuleWidth + 2 * shadowRoom), int(capsuleHeight + 2 * shadowRoom));
    setAccessibleName(QStringLiteral("Quendle"));
}

QRectF IndicatorPreview::capsule() const
{
    return QRectF(shadowRoom, shadowRoom, capsuleWidth, capsuleHeight);
}

void IndicatorPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = capsule();
    const double radius = shape.height() / 2;
    // Two layers stand in for the 9-point blur; spread wide they would read as a ring.
    ControlDrawing::shadow(painter, shape, radius, 3, 3, 0.18);
    ControlDrawing::fillRounded(painter, shape, radius, Palette::hud());
    ControlDrawing::strokeInside(painter, shape, radius, 0.5, Palette::hudEdge());

    // Bars are 3 wide with gaps of 2 between them, so the fourteen default heights take 14 * 3 +
    // 13 * 2 = 68. With the dot (8) and the space after it (9) the group is 85 wide and runs from
    // x = 25.5 to 110.5.
    double barsWidth = 0;
    for (std::size_t index = 0; index < heights.size(); ++index)
        barsWidth += 3 + (index > 0 ? 2 : 0);
    const double contentWidth = 8 + 9 + barsWidth;
    double x = shape.center().x() - contentWidth / 2;
    const double middle = shape.center().y();
    ControlDrawing::fillRounded(painter, QRectF(x, middle - 4, 8, 8), 4, Palette::recording());
    x += 8 + 9;
    for (const double bar : heights) {
        ControlDrawing::fillRounded(
            painter, QRectF(x, middle - bar / 2, 3, bar), 1.5, Palette::ink());
        x += 3 + 2;
    }
}

} // namespace quendle
