#include "DesignSystem/InlineWarning.h"

#include "DesignSystem/ControlText.h"
#include "DesignSystem/WarningDot.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quendle {

InlineWarning::InlineWarning(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(new QLabel(text))
{
    ControlText::style(*m_text, 12, QFont::Normal, ControlText::Colour::warningInk);
    m_text->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new WarningDot(m_text->font(), 1), 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}

} // namespace quendle
