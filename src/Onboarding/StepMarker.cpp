#include "Onboarding/StepMarker.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/Palette.h"
#include "Support/Localized.h"

#include <QPainter>
#include <QPainterPath>

namespace quendle {

namespace {
constexpr int side = 24;
}

StepMarker::StepMarker(int number, QWidget* parent)
    : QWidget(parent)
    , m_number(number)
{
    setFixedSize(side, side);
}

void StepMarker::display(bool isDone, bool isActive)
{
    // Callers may pass the same flags at each refresh of the row; returning here spares the
    // repaint.
    if (m_isDone == isDone && m_isActive == isActive)
        return;
    m_isDone = isDone;
    m_isActive = isActive;
    update();
}

void StepMarker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, side, side);
    if (m_isDone) {
        ControlDrawing::fillRounded(painter, circle, side / 2.0, Palette::accent());
        // The check mark, semibold at about 11 points.
        QPainterPath check(QPointF(7.5, 12.4));
        check.lineTo(QPointF(10.6, 15.5));
        check.lineTo(QPointF(16.5, 8.8));
        painter.setPen(QPen(Palette::systemWhite(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(check);
        return;
    }
    ControlDrawing::strokeInside(painter, circle, side / 2.0, 1.5,
        m_isActive ? Palette::accent() : Palette::controlBorder());
    painter.setFont(DesignFont::system(12, QFont::DemiBold));
    painter.setPen(m_isActive ? Palette::link() : Palette::tertiary());
    painter.drawText(circle, Qt::AlignCenter, localized("%1").arg(m_number));
}

} // namespace quendle
