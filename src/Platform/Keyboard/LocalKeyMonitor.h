#pragma once

#include "Platform/Keyboard/KeyboardEvent.h"

#include <functional>
#include <memory>

namespace quendle {

// Watches the key presses and modifier changes that reach the window of this program that has
// the keyboard (never the session's other programs), for as long as it exists. The handler
// answers whether it consumed the event; a consumed event reaches no widget. When the keyboard
// goes elsewhere (a popup of the program opens, another window takes it), `keyboardLeft` is
// called once and nothing more is watched: those keys are meant for what took them.
class LocalKeyMonitor {
public:
    using Handler = std::function<bool(const KeyboardEvent&)>;
    using Factory = std::function<std::unique_ptr<LocalKeyMonitor>(
        Handler handler, std::function<void()> keyboardLeft)>;

    virtual ~LocalKeyMonitor();
};

} // namespace quendle
