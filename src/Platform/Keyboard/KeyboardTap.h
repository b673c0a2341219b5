#pragma once

#include "Platform/Keyboard/KeyCombination.h"
#include "Platform/Keyboard/KeyboardEvent.h"
#include "Platform/Keyboard/SyntheticKey.h"
#include "Support/Clock.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace quendle {

// Watches every key typed in the session and lets a callback pass or swallow each event. It is
// serviced on one thread of its own: attach() and detach() run there, inside that thread's
// event loop; the other operations may be called from any thread.
class KeyboardTap {
public:
    using Callback = std::function<TapVerdict(const KeyboardEvent&)>;
    // The desktop switched the tap off, or its connection to the desktop was lost; the argument
    // names why ("timeout", "user input", "connection lost").
    using DisabledCallback = std::function<void(const QString& reason)>;

    virtual ~KeyboardTap();

    // On the tap thread: starts delivering events to `callback` from this thread's event loop.
    virtual void attach(Callback callback, DisabledCallback disabled) = 0;
    // On the tap thread, before it ends: stops delivering events.
    virtual void detach() = 0;

    // Whether events are being watched.
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;

    // The key combinations whose presses a verdict can swallow, each in every state of the
    // locks (Caps Lock, Num Lock, Scroll Lock); every other press, the same key with other
    // modifiers included, always reaches the focused application. Empty while nothing may be
    // swallowed.
    virtual void setSwallowableKeys(std::set<KeyCombination> combinations) = 0;

    // The program's own synthetic key events about to be posted: each is skipped once, in any
    // order, until `deadline` on the tap's clock.
    virtual void expectSyntheticKeys(std::vector<SyntheticKey> keys, MonotonicInstant deadline) = 0;
};

} // namespace quendle
