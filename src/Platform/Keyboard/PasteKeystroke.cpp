#include "PasteKeystroke.h"

#include <QSet>

namespace quendle {

namespace {

using Shortcut = PasteKeystroke::Shortcut;

// WM_CLASS names, lower case, as the terminals set them.
const QSet<QString>& primarySelectionTerminals()
{
    static const QSet<QString> names { QStringLiteral("xterm"), QStringLiteral("uxterm"),
        QStringLiteral("urxvt"), QStringLiteral("rxvt"), QStringLiteral("rxvt-unicode") };
    return names;
}

const QSet<QString>& clipboardTerminals()
{
    static const QSet<QString> names { // VTE
        QStringLiteral("xfce4-terminal"), QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"), QStringLiteral("mate-terminal"),
        QStringLiteral("tilix"), QStringLiteral("terminator"), QStringLiteral("lxterminal"),
        QStringLiteral("sakura"), QStringLiteral("guake"), QStringLiteral("tilda"),
        QStringLiteral("roxterm"), QStringLiteral("kgx"),
        // Konsole and its kind
        QStringLiteral("konsole"), QStringLiteral("yakuake"), QStringLiteral("qterminal"),
        QStringLiteral("terminology"), QStringLiteral("kitty"), QStringLiteral("alacritty"),
        QStringLiteral("wezterm"), QStringLiteral("st-256color")
    };
    return names;
}

} // namespace

PasteKeystroke::~PasteKeystroke() = default;

std::optional<Shortcut> Shortcut::forWindowClass(const QStringList& windowClass)
{
    for (const QString& name : windowClass) {
        const QString lower = name.toLower();
        if (primarySelectionTerminals().contains(lower))
            return Shortcut { Keys::shiftInsert, Source::primarySelection };
        if (clipboardTerminals().contains(lower))
            return Shortcut { Keys::controlShiftV, Source::clipboard };
    }
    return std::nullopt;
}

Shortcut Shortcut::forRole(const std::optional<QString>& role)
{
    if (role == QStringLiteral("terminal"))
        return { Keys::controlShiftV, Source::clipboard };
    return { Keys::controlV, Source::clipboard };
}

} // namespace quendle
