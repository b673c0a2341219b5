#include "ChoiceRow.h"

#include "DesignSystem/DesignFont.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/RadioDot.h"
#include "Settings/SettingsText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quendle {

ChoiceRow::ChoiceRow(bool isSelected, const QString& name, const QString& identifier,
    const QString& detail, const std::optional<QString>& meta, std::function<void()> action,
    QWidget* parent)
    : SelectableRow(name, isSelected, std::move(action), parent)
{
    // One row of its card is chosen at a time: assistive technology reads it as a radio button.
    setAutoExclusive(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);
    auto* dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, 1, 0, 0);
    auto* dot = new RadioDot(isSelected);
    dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::toggled, dot, &RadioDot::setOn);
    dotColumn->addWidget(dot);
    dotColumn->addStretch(1);
    row->addLayout(dotColumn);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    add(*nameLine, SettingsText::label(name, 13, QFont::Medium, &Palette::ink));
    add(*nameLine, SettingsText::monospaced(identifier, 12, QFont::Normal, &Palette::tertiary));
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    auto* detailLabel = SettingsText::label(detail, 12, QFont::Normal, &Palette::secondary, true);
    detailLabel->setObjectName(QStringLiteral("detail"));
    add(*texts, detailLabel);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    if (meta) {
        auto* metaColumn = new QVBoxLayout;
        metaColumn->setContentsMargins(0, 1, 0, 0);
        auto* metaLabel = SettingsText::monospaced(*meta, 12, QFont::Normal, &Palette::secondary);
        metaLabel->setObjectName(QStringLiteral("meta"));
        add(*metaColumn, metaLabel);
        metaColumn->addStretch(1);
        row->addLayout(metaColumn);
    }
}

} // namespace quendle
