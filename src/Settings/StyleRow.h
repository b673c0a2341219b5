#pragma once

#include "Polish/TextStyle.h"
#include "Settings/SelectableRow.h"

#include <functional>

namespace quendle {

// One text style of the Vocabulary tab: a radio dot, the style's sample sentence and its name.
class StyleRow final : public SelectableRow {
    Q_OBJECT

public:
    StyleRow(
        TextStyle style, bool isSelected, std::function<void()> action, QWidget* parent = nullptr);
};

} // namespace quendle
