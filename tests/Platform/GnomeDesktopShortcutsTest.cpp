#include "Platform/Keyboard/GnomeDesktopShortcuts.h"

#include "Hotkeys/SystemShortcuts.h"
#include "fakes/FakeKeyboardLayout.h"
#include "support/ScopedEnvironment.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

bool gnomeSchemasInstalled()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source
        ? g_settings_schema_source_lookup(source, "org.gnome.desktop.wm.keybindings", TRUE)
        : nullptr;
    if (schema)
        g_settings_schema_unref(schema);
    return schema != nullptr;
}

// keysyms: space, t, Tab, F2
const QHash<std::uint32_t, std::uint16_t> usKeys { { 0x20, 49 }, { 0x74, 17 }, { 0xff09, 48 },
    { 0xffbf, 120 } };

TEST(GnomeDesktopShortcutsTest, ParsesGtkAccelerators)
{
    const test::FakeKeyboardLayout layout({}, usKeys);
    struct Case {
        const char* accelerator;
        // Empty means that parse must return nothing; flags is then not looked at.
        std::optional<std::uint16_t> keyCode;
        std::uint64_t flags = 0;
    };
    // Flags are combined by or: <Primary><Alt>t gives 0x40000 | 0x80000 = 0xc0000. The capital T
    // must find the entry for t, 0x74. An unsupported modifier rejects the whole string, even
    // though space itself is on the layout.
    const std::vector<Case> cases {
        { "<Super>space", 49, 0x100000 }, { "<Primary><Alt>t", 17, 0x40000 | 0x80000 },
        { "<Control><Shift>T", 17, 0x40000 | 0x20000 }, { "<Alt>F2", 120, 0x80000 },
        { "<Mod4><Shift>Tab", 48, 0x100000 | 0x20000 }, { "Tab", 48, 0 }, { "", std::nullopt },
        { "disabled", std::nullopt }, { "<Hyper>space", std::nullopt },
        { "<Super>NoSuchKey", std::nullopt },
        { "<Super>Return", std::nullopt }, // not on this layout
    };
    for (const Case& c : cases) {
        const auto shortcut
            = GnomeDesktopShortcuts::parse(QString::fromUtf8(c.accelerator), layout);
        ASSERT_EQ(shortcut.has_value(), c.keyCode.has_value()) << c.accelerator;
        if (!shortcut)
            continue;
        EXPECT_EQ(shortcut->keyCode, *c.keyCode) << c.accelerator;
        EXPECT_EQ(shortcut->modifierFlags, c.flags) << c.accelerator;
    }
}

// The window manager's own bindings, read through GSettings from an in-memory store.
TEST(GnomeDesktopShortcutsTest, ReadsTheWindowManagersBindings)
{
    const test::ScopedEnvironment backend("GSETTINGS_BACKEND", "memory");
    const test::ScopedEnvironment desktopName("XDG_CURRENT_DESKTOP", "GNOME");
    if (!gnomeSchemasInstalled())
        GTEST_SKIP() << "GNOME's key binding schemas are not installed";
    GSettings* settings = g_settings_new("org.gnome.desktop.wm.keybindings");
    const gchar* bindings[] = { "<Super><Shift><Alt>t", "disabled", nullptr };
    g_settings_set_strv(settings, "switch-input-source", bindings);
    const GnomeDesktopShortcuts desktop(
        std::make_shared<test::FakeKeyboardLayout>(QHash<std::uint16_t, QString> {}, usKeys));
    const auto has = [&](std::uint16_t key, std::uint64_t flags) {
        const auto enabled = desktop.enabled();
        return std::any_of(enabled.begin(), enabled.end(),
            [&](const auto& s) { return s.keyCode == key && s.modifierFlags == flags; });
    };
    EXPECT_TRUE(has(17, 0x100000 | 0x20000 | 0x80000));
    const gchar* none[] = { nullptr };
    g_settings_set_strv(settings, "switch-input-source", none);
    EXPECT_FALSE(has(17, 0x100000 | 0x20000 | 0x80000)) << "read anew at every call";
    g_object_unref(settings);
}

// GNOME's schemas stay installed, with their defaults, under every desktop; only GNOME acts on
// them. Its default "minimise" is Super+H, which openbox, for one, leaves free.
TEST(GnomeDesktopShortcutsTest, GnomesBindingsCountOnlyWhileGnomeIsTheDesktop)
{
    const test::ScopedEnvironment backend("GSETTINGS_BACKEND", "memory");
    if (!gnomeSchemasInstalled())
        GTEST_SKIP() << "GNOME's key binding schemas are not installed";
    // keysym h; the layout of its own keeps the X server's keyboard, which other tests remap
    // while they type, out of it.
    SystemShortcuts::setSource(std::make_shared<GnomeDesktopShortcuts>(
        std::make_shared<test::FakeKeyboardLayout>(QHash<std::uint16_t, QString> {},
            QHash<std::uint32_t, std::uint16_t> { { 0x68, 4 } })));
    const Hotkey superH(4, { { ModifierKey::Kind::command, ModifierKey::Side::left } },
        Hotkey::Trigger::press, true);
    struct Case {
        std::optional<QByteArray> desktop;
        bool conflicts;
    };
    const Case cases[] = {
        { "GNOME", true },
        { "ubuntu:GNOME", true },
        { "GNOME-Flashback:GNOME", true },
        { std::nullopt, false },
        { "", false },
        { "openbox", false },
        { "KDE", false },
        { "XFCE", false },
        { "X-Cinnamon", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop ? c.desktop->constData() : "unset");
        const test::ScopedEnvironment desktopName("XDG_CURRENT_DESKTOP", c.desktop);
        EXPECT_EQ(SystemShortcuts::conflict(superH), c.conflicts);
    }
    SystemShortcuts::setSource(nullptr);
}

} // namespace
