#pragma once

namespace quendle {
struct SyntheticKey {
    unsigned keycode;
    bool press;
};
} // namespace quendle
