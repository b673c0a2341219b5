#pragma once

#include <cstdint>

namespace quendle {

// One key event that the program itself posts: an X key code and whether it is a press.
struct SyntheticKey {
    std::uint32_t keyCode = 0;
    bool press = true;

    bool operator==(const SyntheticKey&) const = default;
};

} // namespace quendle
