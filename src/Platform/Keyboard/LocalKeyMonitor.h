#pragma once

#include "Platform/Keyboard/KeyboardEvent.h"

#include <functional>
#include <memory>

namespace quendle {

// Watches the key presses and modifier changes that reach this program's own windows (never
// the session's other programs), for as long as it exists. The handler answers whether it
// consumed the event; a consumed event reaches no widget.
class LocalKeyMonitor {
public:
    using Handler = std::function<bool(const KeyboardEvent&)>;
    using Factory = std::function<std::unique_ptr<LocalKeyMonitor>(Handler handler)>;

    virtual ~LocalKeyMonitor();
};

} // namespace quendle
