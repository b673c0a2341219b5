#pragma once

#include <QString>

namespace quendle {

// What a key cap prints on this desktop: the names Linux desktops show on shortcuts (Ctrl, Alt,
// Shift, Super, Caps Lock) in place of the modifier symbols a hotkey's caps are made of, with
// "Left" or "Right" spelled out where a cap shows a side. Any other cap is printed as it is.
class KeyCapName {
public:
    KeyCapName() = delete;

    static QString shown(const QString& cap);
};

} // namespace quendle
