#pragma once

#include "Platform/Keyboard/KeyboardLayout.h"

#include <QHash>

namespace quendle::test {

// A layout that types exactly the characters a test gives it.
class FakeKeyboardLayout final : public KeyboardLayout {
public:
    explicit FakeKeyboardLayout(QHash<std::uint16_t, QString> characters = {})
        : m_characters(std::move(characters))
    {
    }

    std::optional<QString> character(std::uint16_t macKeyCode) const override
    {
        const auto found = m_characters.constFind(macKeyCode);
        if (found == m_characters.constEnd())
            return std::nullopt;
        return *found;
    }

private:
    QHash<std::uint16_t, QString> m_characters;
};

} // namespace quendle::test
