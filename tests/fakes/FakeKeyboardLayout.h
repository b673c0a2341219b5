#pragma once

#include "Platform/Keyboard/KeyboardLayout.h"

#include <QHash>

namespace quendle::test {

// A layout that types exactly the characters a test gives it.
class FakeKeyboardLayout final : public KeyboardLayout {
public:
    explicit FakeKeyboardLayout(QHash<std::uint16_t, QString> characters = {},
        QHash<std::uint32_t, std::uint16_t> keysForKeysyms = {})
        : m_characters(std::move(characters))
        , m_keysForKeysyms(std::move(keysForKeysyms))
    {
    }

    std::optional<QString> character(std::uint16_t virtualKeyCode) const override
    {
        const auto found = m_characters.constFind(virtualKeyCode);
        if (found == m_characters.constEnd())
            return std::nullopt;
        return *found;
    }

    // An unlisted keysym gives no value, which keeps it apart from one mapped to key code 0.
    std::optional<std::uint16_t> keyTyping(std::uint32_t keysym) const override
    {
        const auto found = m_keysForKeysyms.constFind(keysym);
        if (found == m_keysForKeysyms.constEnd())
            return std::nullopt;
        return *found;
    }

private:
    QHash<std::uint16_t, QString> m_characters;
    QHash<std::uint32_t, std::uint16_t> m_keysForKeysyms;
};

} // namespace quendle::test
