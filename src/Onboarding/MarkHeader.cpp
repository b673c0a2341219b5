/*
 * Lays out the mark on the left, centred vertically, with the two labels stacked beside it; the
 * labels start empty and are reached through title() and subtitle().
 */
#include "Onboarding/MarkHeader.h"

#include "Onboarding/AppMark.h"
#include "Onboarding/LabelStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quendle {

MarkHeader::MarkHeader(QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel)
    , m_subtitle(new QLabel)
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    line->addWidget(new AppMark, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    LabelStyle::wrap(*m_subtitle);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The stretch gives the texts the spare width, which the wrapping subtitle needs.
    line->addLayout(texts, 1);
}

} // namespace quendle
