#include "DesignSystem/WarningStrip.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/ControlText.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/WarningDot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace quendle {

WarningStrip::WarningStrip(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(new QLabel(text))
{
    ControlText::style(*m_text, 12.5, QFont::Normal, ControlText::Colour::warningInk);
    m_text->setWordWrap(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new WarningDot(m_text->font(), 0), 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}

void WarningStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ControlDrawing::fillRounded(painter, QRectF(rect()), 11, Palette::warningBackground());
}

} // namespace quendle
