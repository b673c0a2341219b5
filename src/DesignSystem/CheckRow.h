#pragma once

#include "DesignSystem/ToggleControl.h"

namespace quendle {

class CheckMark;

// A row that is one big check box: the mark, the caption, and the empty space after them all
// answer a click (or the space bar) by asking for the opposite state.
class CheckRow : public ToggleControl {
    Q_OBJECT
public:
    // The row takes ownership of the caption.
    CheckRow(bool isOn, QString label, QWidget* caption, QWidget* parent = nullptr);

    CheckMark* mark() const { return m_mark; }

protected:
    void shownStateChanged() override;

private:
    CheckMark* m_mark;
};

} // namespace quendle
