#pragma once

class QAbstractButton;

namespace quendle {

// Return and Enter press a focused push button, as Space does, the way the desktops' own
// buttons take them: Qt's buttons answer Space alone.
class ReturnPress {
public:
    ReturnPress() = delete;

    // The button answers Return and Enter from now on.
    static void install(QAbstractButton& button);
};

} // namespace quendle
