#include "DesignSystem/WarningDot.h"

#include "DesignSystem/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace quendle {

WarningDot::WarningDot(const QFont& textFont, double rise, QWidget* parent)
    : QWidget(parent)
    , m_top(std::max(0.0, QFontMetricsF(textFont).ascent() - rise - 6))
{
    setFixedSize(6, int(std::ceil(m_top + 6)));
}

void WarningDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::warningInk());
    painter.drawEllipse(QRectF(0, m_top, 6, 6));
}

} // namespace quendle
