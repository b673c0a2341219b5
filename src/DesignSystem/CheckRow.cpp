#include "DesignSystem/CheckRow.h"

#include "DesignSystem/CheckMark.h"
#include "DesignSystem/ControlDecoration.h"

#include <QHBoxLayout>

namespace quendle {

CheckRow::CheckRow(bool isOn, QString label, QWidget* caption, QWidget* parent)
    : ToggleControl(isOn, std::move(label), parent)
    , m_mark(new CheckMark(isOn))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The box's bottom hangs 2 below the caption's first baseline.
    const auto baseline = caption->fontMetrics().ascent() + caption->contentsMargins().top();
    m_mark->setContentsMargins(0, 0, 0, 0);
    auto* markColumn = new QVBoxLayout;
    markColumn->setContentsMargins(0, std::max(0, baseline + 2 - 14), 0, 0);
    markColumn->addWidget(m_mark);
    markColumn->addStretch(1);
    row->addLayout(markColumn);
    row->addWidget(caption, 0, Qt::AlignTop);
    row->addStretch(1);
    // Clicks on the caption count as clicks on the row.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The ring goes round the box and the caption's text, not the empty rest of the row.
    ControlDecoration::install(*this, [this, caption] {
        const QRect text = caption->childrenRect().isEmpty()
            ? caption->geometry()
            : caption->childrenRect().translated(caption->pos());
        return ControlDecoration::Shape { QRectF(m_mark->geometry() | text), 5 };
    });
}

void CheckRow::shownStateChanged()
{
    m_mark->setOn(isOn());
}

} // namespace quendle
