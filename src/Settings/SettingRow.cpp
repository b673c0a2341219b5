#include "SettingRow.h"

#include "DesignSystem/Palette.h"
#include "Settings/SettingsText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quendle {

SettingRow::SettingRow(
    const QString& title, const std::optional<QString>& caption, QWidget* control, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(SettingsText::label(title, 13, QFont::Normal, &Palette::ink));
    if (caption) {
        m_caption = SettingsText::label(*caption, 12, QFont::Normal, &Palette::secondary, true);
        texts->addWidget(m_caption);
    }
    row->addLayout(texts, 1);
    row->addWidget(control, 0, Qt::AlignVCenter);
}

} // namespace quendle
