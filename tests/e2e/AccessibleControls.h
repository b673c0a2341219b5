#pragma once

#include <QString>
#include <QtGlobal>

namespace quendle::test {

// The controls of another process's windows, found on the accessibility bus by their names, as
// assistive technology finds them, and worked through their actions.
class AccessibleControls {
public:
    explicit AccessibleControls(qint64 processId);

    // Waits until a control of that name is shown, then runs its first action (a button's
    // press, a switch's toggle); false when none came within the time.
    bool press(const QString& name, int timeoutMs = 10000);
    // Whether a shown control of that name, one with an action, exists now.
    bool exists(const QString& name);

private:
    qint64 m_processId;
};

} // namespace quendle::test
