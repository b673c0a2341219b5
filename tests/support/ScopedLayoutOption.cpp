/*
 * Runs setxkbmap to swap the X keyboard options on construction and clear them on destruction.
 */
#include "ScopedLayoutOption.h"

#include "support/XTestKeyboard.h"

#include <QProcess>

namespace quendle::test {

namespace {

bool setOptions(const QString& option)
{
    // The first, nameless -option clears what was set before; without it setxkbmap adds to the
    // options in force.
    QStringList arguments { QStringLiteral("-option"), QString() };
    if (!option.isEmpty())
        arguments << QStringLiteral("-option") << option;
    return QProcess::execute(QStringLiteral("setxkbmap"), arguments) == 0;
}

} // namespace

ScopedLayoutOption::ScopedLayoutOption(const QString& option, XTestKeyboard& keyboard)
    : m_keyboard(keyboard)
    , m_set(setOptions(option))
{
}

ScopedLayoutOption::~ScopedLayoutOption()
{
    setOptions(QString());
    m_keyboard.unlockCapsLock();
}

} // namespace quendle::test
