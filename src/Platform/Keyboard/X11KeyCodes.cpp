#include "X11KeyCodes.h"

#include <array>

namespace quendle {

namespace {

// X key code (evdev code + 8) to virtual key code.
const std::vector<std::pair<std::uint8_t, std::uint16_t>> table {
    // letters
    { 38, 0 },
    { 39, 1 },
    { 40, 2 },
    { 41, 3 },
    { 43, 4 },
    { 42, 5 },
    { 52, 6 },
    { 53, 7 },
    { 54, 8 },
    { 55, 9 },
    { 56, 11 },
    { 24, 12 },
    { 25, 13 },
    { 26, 14 },
    { 27, 15 },
    { 29, 16 },
    { 28, 17 },
    { 32, 31 },
    { 30, 32 },
    { 31, 34 },
    { 33, 35 },
    { 46, 37 },
    { 44, 38 },
    { 45, 40 },
    { 57, 45 },
    { 58, 46 },
    // digits and punctuation
    { 10, 18 },
    { 11, 19 },
    { 12, 20 },
    { 13, 21 },
    { 15, 22 },
    { 14, 23 },
    { 21, 24 },
    { 18, 25 },
    { 16, 26 },
    { 20, 27 },
    { 17, 28 },
    { 19, 29 },
    { 35, 30 },
    { 34, 33 },
    { 48, 39 },
    { 47, 41 },
    { 51, 42 },
    { 59, 43 },
    { 61, 44 },
    { 60, 47 },
    { 49, 50 },
    { 94, 10 },
    // editing and navigation
    { 36, 36 },
    { 23, 48 },
    { 65, 49 },
    { 22, 51 },
    { 9, 53 },
    { 119, 117 },
    { 118, 114 },
    { 110, 115 },
    { 115, 119 },
    { 112, 116 },
    { 117, 121 },
    { 113, 123 },
    { 114, 124 },
    { 116, 125 },
    { 111, 126 },
    // modifiers
    { 133, 55 },
    { 134, 54 },
    { 50, 56 },
    { 62, 60 },
    { 66, 57 },
    { 64, 58 },
    { 108, 61 },
    { 37, 59 },
    { 105, 62 },
    // function keys
    { 67, 122 },
    { 68, 120 },
    { 69, 99 },
    { 70, 118 },
    { 71, 96 },
    { 72, 97 },
    { 73, 98 },
    { 74, 100 },
    { 75, 101 },
    { 76, 109 },
    { 95, 103 },
    { 96, 111 },
    { 191, 105 },
    { 192, 107 },
    { 193, 113 },
    { 194, 106 },
    { 195, 64 },
    { 196, 79 },
    { 197, 80 },
    { 198, 90 },
    // keypad
    { 91, 65 },
    { 63, 67 },
    { 86, 69 },
    { 106, 75 },
    { 104, 76 },
    { 82, 78 },
    { 125, 81 },
    { 90, 82 },
    { 87, 83 },
    { 88, 84 },
    { 89, 85 },
    { 83, 86 },
    { 84, 87 },
    { 85, 88 },
    { 79, 89 },
    { 80, 91 },
    { 81, 92 },
    // volume
    { 123, 72 },
    { 122, 73 },
    { 121, 74 },
};

struct ModifierRow {
    std::uint8_t x11KeyCode;
    X11KeyCodes::ModifierFlags flags;
};

// The left and right key of a pair share one of these masks and differ in the device bit: 0x20000
// says that a Shift is down, 0x2 or 0x4 says which.
constexpr std::uint64_t control = 0x40000, shift = 0x20000, option = 0x80000, command = 0x100000;

// Caps Lock (66) has no row, so modifierFlags gives nothing for it and isModifier has to ask
// isCapsLock as well.
constexpr std::array<ModifierRow, 8> modifierRows { {
    { 37, { 0x1, control } },
    { 105, { 0x2000, control } },
    { 50, { 0x2, shift } },
    { 62, { 0x4, shift } },
    { 64, { 0x20, option } },
    { 108, { 0x40, option } },
    { 133, { 0x8, command } },
    { 134, { 0x10, command } },
} };

} // namespace

std::optional<std::uint16_t> X11KeyCodes::virtualKeyCode(std::uint8_t x11KeyCode)
{
    static const auto byX11 = [] {
        std::array<int, 256> codes;
        codes.fill(-1);
        for (const auto& [x11, virtualCode] : table)
            codes[x11] = virtualCode;
        return codes;
    }();
    const int virtualCode = byX11[x11KeyCode];
    return virtualCode < 0 ? std::nullopt
                           : std::optional<std::uint16_t>(std::uint16_t(virtualCode));
}

std::optional<std::uint8_t> X11KeyCodes::x11KeyCode(std::uint16_t virtualKeyCode)
{
    for (const auto& [x11, virtualCode] : table) {
        if (virtualCode == virtualKeyCode)
            return x11;
    }
    return std::nullopt;
}

std::optional<X11KeyCodes::ModifierFlags> X11KeyCodes::modifierFlags(std::uint8_t x11KeyCode)
{
    for (const ModifierRow& row : modifierRows) {
        if (row.x11KeyCode == x11KeyCode)
            return row.flags;
    }
    return std::nullopt;
}

const std::vector<std::uint8_t>& X11KeyCodes::modifierKeyCodes()
{
    // Built from the rows once, so a modifier added there appears here too.
    static const std::vector<std::uint8_t> codes = [] {
        std::vector<std::uint8_t> list;
        for (const ModifierRow& row : modifierRows)
            list.push_back(row.x11KeyCode);
        return list;
    }();
    return codes;
}

const std::vector<std::pair<std::uint8_t, std::uint16_t>>& X11KeyCodes::pairs()
{
    return table;
}

} // namespace quendle
