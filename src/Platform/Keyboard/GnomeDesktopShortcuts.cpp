#include "GnomeDesktopShortcuts.h"

#include "Platform/Keyboard/XkbKeyboardLayout.h"

#include <QRegularExpression>
#include <gio/gio.h>
#include <xkbcommon/xkbcommon.h>

namespace quendle {

namespace {

std::optional<std::uint64_t> modifierFlag(const QString& name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("primary") || lower == QLatin1String("control")
        || lower == QLatin1String("ctrl") || lower == QLatin1String("ctl"))
        return 0x40000;
    if (lower == QLatin1String("shift"))
        return 0x20000;
    if (lower == QLatin1String("alt") || lower == QLatin1String("mod1"))
        return 0x80000;
    if (lower == QLatin1String("super") || lower == QLatin1String("mod4"))
        return 0x100000;
    // An unknown modifier makes parse() drop the binding; ignoring it would report a shortcut with
    // fewer modifiers than the desktop's.
    return std::nullopt;
}

QStringList stringsOf(GSettings* settings, const char* key)
{
    GVariant* value = g_settings_get_value(settings, key);
    QStringList strings;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) {
        gsize count = 0;
        // g_variant_get_strv allocates only the array; the strings belong to the variant, so they
        // are copied before the unref and g_free releases the array alone.
        const gchar** array = g_variant_get_strv(value, &count);
        for (gsize i = 0; i < count; ++i)
            strings.append(QString::fromUtf8(array[i]));
        g_free(array);
    } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        strings.append(QString::fromUtf8(g_variant_get_string(value, nullptr)));
    }
    g_variant_unref(value);
    return strings;
}

QStringList acceleratorsOf(const QString& schemaId)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return {};
    // Looked up first because GLib aborts the program when settings are made for a schema that is
    // not installed.
    GSettingsSchema* schema
        = g_settings_schema_source_lookup(source, schemaId.toUtf8().constData(), TRUE);
    if (!schema)
        return {};
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    QStringList accelerators;
    gchar** keys = g_settings_schema_list_keys(schema);
    for (gchar** key = keys; key && *key; ++key)
        accelerators += stringsOf(settings, *key);
    g_strfreev(keys);
    g_object_unref(settings);
    g_settings_schema_unref(schema);
    return accelerators;
}

// XDG_CURRENT_DESKTOP lists the desktop's names, most specific first ("ubuntu:GNOME").
bool gnomeIsRunning()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':').contains(QLatin1String("GNOME"));
}

} // namespace

// A null layout is replaced by the XKB one, so enabled() can dereference m_layout unchecked.
GnomeDesktopShortcuts::GnomeDesktopShortcuts(std::shared_ptr<KeyboardLayout> layout)
    : m_layout(layout ? std::move(layout) : std::make_shared<XkbKeyboardLayout>())
{
}

const QStringList& GnomeDesktopShortcuts::schemas()
{
    static const QStringList ids { QStringLiteral("org.gnome.desktop.wm.keybindings"),
        QStringLiteral("org.gnome.shell.keybindings"),
        QStringLiteral("org.gnome.mutter.keybindings"),
        QStringLiteral("org.gnome.mutter.wayland.keybindings"),
        QStringLiteral("org.gnome.settings-daemon.plugins.media-keys") };
    return ids;
}

std::vector<DesktopShortcuts::Shortcut> GnomeDesktopShortcuts::enabled() const
{
    std::vector<Shortcut> shortcuts;
    if (!gnomeIsRunning())
        return shortcuts;
    for (const QString& schema : schemas()) {
        for (const QString& accelerator : acceleratorsOf(schema)) {
            if (const auto shortcut = parse(accelerator, *m_layout))
                shortcuts.push_back(*shortcut);
        }
    }
    return shortcuts;
}

std::optional<DesktopShortcuts::Shortcut> GnomeDesktopShortcuts::parse(
    const QString& accelerator, const KeyboardLayout& layout)
{
    // Group 1 holds the bracketed modifiers, group 2 the key name. Primary and Alt with t give
    // flags 0x40000 | 0x80000 = 0xC0000 and the key name t. An empty binding does not match, as
    // group 2 needs at least one character.
    static const QRegularExpression pattern(QStringLiteral("^((?:<[A-Za-z0-9]+>)*)([^<>]+)$"));
    const QRegularExpressionMatch match = pattern.match(accelerator.trimmed());
    if (!match.hasMatch() || match.captured(2) == QLatin1String("disabled"))
        return std::nullopt;
    std::uint64_t flags = 0;
    static const QRegularExpression modifierPattern(QStringLiteral("<([A-Za-z0-9]+)>"));
    auto modifiers = modifierPattern.globalMatch(match.captured(1));
    while (modifiers.hasNext()) {
        const auto flag = modifierFlag(modifiers.next().captured(1));
        if (!flag)
            return std::nullopt;
        flags |= *flag;
    }
    const xkb_keysym_t keysym
        = xkb_keysym_from_name(match.captured(2).toUtf8().constData(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    const auto keyCode = layout.keyTyping(keysym);
    if (!keyCode)
        return std::nullopt;
    return Shortcut { *keyCode, flags };
}

} // namespace quendle
