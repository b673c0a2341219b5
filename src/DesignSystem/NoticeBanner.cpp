#include "DesignSystem/NoticeBanner.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/ControlText.h"
#include "DesignSystem/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace quendle {

NoticeBanner::NoticeBanner(const QString& message, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_message(new QLabel(message))
{
    ControlText::style(*m_message, 13, QFont::Normal, ControlText::Colour::warningInk);
    m_message->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(16);
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

void NoticeBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ControlDrawing::fillRounded(painter, QRectF(rect()), 14, Palette::warningBackground());
}

} // namespace quendle
