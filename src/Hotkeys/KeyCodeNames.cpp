#include "KeyCodeNames.h"

#include "Platform/Keyboard/XkbKeyboardLayout.h"

#include <QHash>
#include <mutex>

namespace quendle {

namespace {

// The names Linux desktops print on their shortcuts; the arrows keep their arrows.
const QHash<std::uint16_t, QString>& fixedNames()
{
    static const QHash<std::uint16_t, QString> names {
        { 36, QStringLiteral("Return") },
        { 48, QStringLiteral("Tab") },
        { 49, QStringLiteral("Space") },
        { 51, QStringLiteral("Backspace") },
        { 117, QStringLiteral("Delete") },
        { 53, QStringLiteral("Esc") },
        { 115, QStringLiteral("Home") },
        { 119, QStringLiteral("End") },
        { 116, QStringLiteral("Page Up") },
        { 121, QStringLiteral("Page Down") },
        { 123, QStringLiteral("←") },
        { 124, QStringLiteral("→") },
        { 126, QStringLiteral("↑") },
        { 125, QStringLiteral("↓") },
        { 122, QStringLiteral("F1") },
        { 120, QStringLiteral("F2") },
        { 99, QStringLiteral("F3") },
        { 118, QStringLiteral("F4") },
        { 96, QStringLiteral("F5") },
        { 97, QStringLiteral("F6") },
        { 98, QStringLiteral("F7") },
        { 100, QStringLiteral("F8") },
        { 101, QStringLiteral("F9") },
        { 109, QStringLiteral("F10") },
        { 103, QStringLiteral("F11") },
        { 111, QStringLiteral("F12") },
        { 105, QStringLiteral("F13") },
        { 107, QStringLiteral("F14") },
        { 113, QStringLiteral("F15") },
        { 106, QStringLiteral("F16") },
        { 64, QStringLiteral("F17") },
        { 79, QStringLiteral("F18") },
        { 80, QStringLiteral("F19") },
        { 90, QStringLiteral("F20") },
    };
    return names;
}

std::mutex layoutMutex;

// Callers hold layoutMutex, because the returned reference gives direct access to the shared
// pointer.
std::shared_ptr<KeyboardLayout>& installedLayout()
{
    static std::shared_ptr<KeyboardLayout> layout = std::make_shared<XkbKeyboardLayout>();
    return layout;
}

std::shared_ptr<KeyboardLayout> currentLayout()
{
    // Returns a copy of the pointer, so the lock is free again before the layout is asked for a
    // character, and a layout replaced meanwhile lives until that lookup ends.
    const std::lock_guard lock(layoutMutex);
    return installedLayout();
}

} // namespace

QString KeyCodeNames::name(std::uint16_t keyCode)
{
    // The table comes first, so the layout is not consulted for these keys: 49 gives "Space"
    // whatever layout is installed.
    const auto fixed = fixedNames().constFind(keyCode);
    if (fixed != fixedNames().constEnd())
        return *fixed;
    if (const auto character = currentLayout()->character(keyCode))
        return character->toUpper();
    // With no table entry and no character from the layout, code 200 becomes "#200".
    return QLatin1Char('#') + QString::number(keyCode);
}

void KeyCodeNames::setLayout(std::shared_ptr<KeyboardLayout> layout)
{
    const std::lock_guard lock(layoutMutex);
    installedLayout() = layout ? std::move(layout) : std::make_shared<XkbKeyboardLayout>();
}

} // namespace quendle
