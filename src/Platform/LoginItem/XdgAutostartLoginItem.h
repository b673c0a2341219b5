#pragma once

#include "Platform/LoginItem/LoginItem.h"

#include <QStringList>
#include <optional>

namespace quendle {

// The login item of the XDG autostart standard: a desktop entry in
// $XDG_CONFIG_HOME/autostart/ (~/.config/autostart/ when the variable is unset or not an
// absolute path), which every desktop that follows the standard starts at login. It is enabled
// when the entry exists, starts this program, and is neither hidden nor switched off for GNOME.
class XdgAutostartLoginItem final : public LoginItem {
public:
    static QString defaultFileName(); // "com.tolmarin.brenvik.desktop"

    explicit XdgAutostartLoginItem(
        QString executable = defaultExecutable(), QString fileName = defaultFileName());

    Status status() const override;
    void registerItem() override;
    // Removes the entry when it starts this program; somebody else's entry of that name stays.
    void unregister() override;

    // Where the entry lives, from the environment of this moment.
    QString entryPath() const;
    // The whole entry as it is written.
    QString entryText() const;

    // An Exec value as the Desktop Entry specification spells it: arguments with reserved
    // characters in double quotes with `"`, `` ` ``, `$` and `\` escaped inside, `%` doubled, and
    // then the string escapes of every value (`\\` for a backslash).
    static QString execValue(const QStringList& arguments);
    // The arguments of an Exec value, undoing both escapings; none when it is malformed.
    static std::optional<QStringList> execArguments(const QString& value);

    static QString defaultExecutable();

private:
    QString m_executable;
    QString m_fileName;
};

} // namespace quendle
