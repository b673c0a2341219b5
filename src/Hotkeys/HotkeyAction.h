#pragma once

#include "Support/RawValue.h"

#include <QString>
#include <array>
#include <optional>

namespace quendle {

// What a hotkey does; stored by its raw value, which is the case name.
class HotkeyAction {
public:
    enum Value { dictatePushToTalk, dictateToggle, dictateRaw, cancel, openSettings };
    QUENDLE_RAW_VALUE_ENUM(HotkeyAction, { dictatePushToTalk, u"dictatePushToTalk" },
        { dictateToggle, u"dictateToggle" }, { dictateRaw, u"dictateRaw" }, { cancel, u"cancel" },
        { openSettings, u"openSettings" })
    // The order in which matching tries the actions: ascending raw value.
    static const std::array<HotkeyAction, 5>& matchingOrder();
    QString id() const { return rawValue(); }
    QString title() const; // localized
    QString detail() const; // localized
};

} // namespace quendle
