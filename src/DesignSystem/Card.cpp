/*
 * Stacks rows in a vertical layout and paints the rounded panel behind them; child widgets are
 * painted after their parent, so the rows appear on top.
 */
#include "DesignSystem/Card.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/Palette.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quendle {

Card::Card(QWidget* parent)
    : QWidget(parent)
    , m_rows(new QVBoxLayout(this))
{
    // Without these zeros the style's default margins and spacing would separate the rows from
    // each other and from the border.
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
}

void Card::addRow(QWidget* row)
{
    m_rows->addWidget(row);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ControlDrawing::fillRounded(painter, QRectF(rect()), 14, Palette::group());
    ControlDrawing::strokeInside(painter, QRectF(rect()), 14, 1, Palette::hairline());
}

} // namespace quendle
