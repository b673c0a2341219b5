#pragma once

#include <QString>
#include <array>
#include <optional>

namespace quendle {

// What a hotkey does; stored by its raw value, which is the case name.
class HotkeyAction {
public:
    enum Value { dictatePushToTalk, dictateToggle, dictateRaw, cancel, openSettings };
    constexpr HotkeyAction(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static const std::array<HotkeyAction, 5>& allCases();
    // The order in which matching tries the actions: ascending raw value.
    static const std::array<HotkeyAction, 5>& matchingOrder();
    static std::optional<HotkeyAction> fromRaw(const QString& raw);
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const; // localized
    QString detail() const; // localized

private:
    Value m_value;
};

} // namespace quendle
