#pragma once

#include "HUD/HUDPosition.h"
#include "Settings/SelectableRow.h"

#include <functional>

namespace quendle {

class RadioDot;

// One tile of the indicator choice: a miniature screen showing where the recording overlay
// appears, and under it a radio dot with the position's title.
class PositionChoice final : public SelectableRow {
    Q_OBJECT

public:
    PositionChoice(HUDPosition position, bool isSelected, std::function<void()> action,
        QWidget* parent = nullptr);

    HUDPosition position() const { return m_position; }

    static constexpr int miniatureHeight = 78;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HUDPosition m_position;
    RadioDot* m_dot;
};

} // namespace quendle
