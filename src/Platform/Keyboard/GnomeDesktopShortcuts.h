#pragma once

#include "Platform/Keyboard/DesktopShortcuts.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace quendle {

class KeyboardLayout;

// GNOME's key bindings from GSettings (window manager, shell, mutter, media keys), where their
// schemas are installed. Each is a GTK accelerator such as "<Super>space" or "<Primary><Alt>t".
// They are the desktop's only while GNOME runs: other desktops leave GNOME's schemas installed
// with their defaults, which no one there acts on.
class GnomeDesktopShortcuts final : public DesktopShortcuts {
public:
    explicit GnomeDesktopShortcuts(std::shared_ptr<KeyboardLayout> layout = {});

    std::vector<Shortcut> enabled() const override;

    static const QStringList& schemas();
    // Nothing for an empty or disabled binding or a key the layout does not have.
    static std::optional<Shortcut> parse(const QString& accelerator, const KeyboardLayout& layout);

private:
    std::shared_ptr<KeyboardLayout> m_layout;
};

} // namespace quendle
