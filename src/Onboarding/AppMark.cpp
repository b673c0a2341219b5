/*
 * Paints a rounded tile with a soft shadow and lays the loop logo over it as a child widget, inset
 * equally on all four sides.
 */
#include "Onboarding/AppMark.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/LoopMarkView.h"
#include "DesignSystem/Palette.h"

#include <QPainter>

namespace quendle {

namespace {
constexpr int logoInset = 8;
constexpr int shadowRoom = 4;
} // namespace

AppMark::AppMark(QWidget* parent)
    : QWidget(parent)
{
    // The widget is 52 by 56, 4 taller than the tile, or the shadow below the tile would be cut
    // off.
    setFixedSize(side, side + shadowRoom);
    auto* logo = new LoopMarkView(this);
    logo->setGeometry(tile().adjusted(logoInset, logoInset, -logoInset, -logoInset));
}

QRect AppMark::tile()
{
    return QRect(0, 0, side, side);
}

void AppMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tight stand-in for the 5-point blur, which would reach beyond the widget.
    ControlDrawing::shadow(painter, QRectF(tile()), 16, 1, 2, 0.10);
    ControlDrawing::fillRounded(painter, QRectF(tile()), 16, Palette::markTile());
}

} // namespace quendle
