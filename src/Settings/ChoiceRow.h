#pragma once

#include "Settings/SelectableRow.h"

#include <QString>
#include <functional>
#include <optional>

namespace quendle {

// A selectable card row: a radio dot, the choice's name with its technical identifier, a
// description that wraps as far as it needs, and an optional note at the far end.
class ChoiceRow final : public SelectableRow {
    Q_OBJECT

public:
    ChoiceRow(bool isSelected, const QString& name, const QString& identifier,
        const QString& detail, const std::optional<QString>& meta, std::function<void()> action,
        QWidget* parent = nullptr);
};

} // namespace quendle
