#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace quendle {

class KeyboardLayout;

// The key-cap text of a virtual key code.
class KeyCodeNames {
public:
    KeyCodeNames() = delete;

    static QString name(std::uint16_t keyCode);

    // The layout that names the keys outside the fixed table; null puts the X server's back.
    static void setLayout(std::shared_ptr<KeyboardLayout> layout);
};

} // namespace quendle
