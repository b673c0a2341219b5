/*
 * Finds a control of another process on the AT-SPI bus and runs its action. A lookup starts at the
 * desktop, picks the application by process id and searches its tree depth first. No element is
 * kept between calls: press repeats the lookup until its time is up, exists does it once.
 */
#include "AccessibleControls.h"

#include <QTest>
#include <memory>
// GLib and AT-SPI come after the Qt headers.
#include <atspi/atspi.h>

namespace quendle::test {

namespace {

struct Unref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
using Ref = std::unique_ptr<AtspiAccessible, Unref>;

// Takes over the string and frees it; null becomes an empty string.
QString take(gchar* text)
{
    const auto result = QString::fromUtf8(text ? text : "");
    g_free(text);
    return result;
}

bool isShowing(AtspiAccessible* element)
{
    std::unique_ptr<AtspiStateSet, Unref> states(atspi_accessible_get_state_set(element));
    return states && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING);
}

bool hasAction(AtspiAccessible* element)
{
    AtspiAction* action = atspi_accessible_get_action_iface(element);
    if (!action)
        return false;
    const bool has = atspi_action_get_n_actions(action, nullptr) > 0;
    g_object_unref(action);
    return has;
}

// A label often carries the same text as the control beside it: only a control with an action
// counts.
Ref findNamed(AtspiAccessible* root, const QString& name, int depth = 0)
{
    // The match gets a reference of its own, because the caller's Ref to the same element is
    // released on return.
    if (take(atspi_accessible_get_name(root, nullptr)) == name && isShowing(root)
        && hasAction(root))
        return Ref(static_cast<AtspiAccessible*>(g_object_ref(root)));
    // Bounds the recursion: elements at depth 31 are still compared, but their children are not
    // visited.
    if (depth > 30)
        return nullptr;
    const int count = atspi_accessible_get_child_count(root, nullptr);
    for (int i = 0; i < count; ++i) {
        Ref child(atspi_accessible_get_child_at_index(root, i, nullptr));
        if (!child)
            continue;
        if (auto found = findNamed(child.get(), name, depth + 1))
            return found;
    }
    return nullptr;
}

Ref findInProcess(qint64 processId, const QString& name)
{
    Ref desktop(atspi_get_desktop(0));
    // Without this, repeated lookups could be answered from cached names and states instead of the
    // application's present ones.
    atspi_accessible_clear_cache(desktop.get());
    const int count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (int i = 0; i < count; ++i) {
        Ref application(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (!application
            || qint64(atspi_accessible_get_process_id(application.get(), nullptr)) != processId)
            continue;
        if (auto found = findNamed(application.get(), name))
            return found;
    }
    return nullptr;
}

bool runFirstAction(AtspiAccessible* element)
{
    // The interface comes with a reference, which is released after use.
    AtspiAction* action = atspi_accessible_get_action_iface(element);
    if (!action)
        return false;
    const bool done = atspi_action_do_action(action, 0, nullptr);
    g_object_unref(action);
    return done;
}

} // namespace

AccessibleControls::AccessibleControls(qint64 processId)
    : m_processId(processId)
{
    atspi_init();
}

bool AccessibleControls::press(const QString& name, int timeoutMs)
{
    Ref found;
    // The assignment inside the condition keeps the element of the successful try for the action
    // below.
    if (!QTest::qWaitFor([&] { return bool(found = findInProcess(m_processId, name)); }, timeoutMs))
        return false;
    return runFirstAction(found.get());
}

bool AccessibleControls::exists(const QString& name)
{
    return bool(findInProcess(m_processId, name));
}

} // namespace quendle::test
