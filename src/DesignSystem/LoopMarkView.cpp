#include "DesignSystem/LoopMarkView.h"

#include "DesignSystem/LoopMark.h"
#include "DesignSystem/Palette.h"

#include <QPainter>

namespace quendle {

LoopMarkView::LoopMarkView(QWidget* parent)
    : QWidget(parent)
    , ink(Palette::markInk())
    , cursor(Palette::recording())
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void LoopMarkView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    LoopMark::stroke(painter, LoopMark::paths(QRectF(rect()), strokeWidth, true), ink, cursor);
}

} // namespace quendle
