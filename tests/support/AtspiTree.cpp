#include "support/AtspiTree.h"

#include "support/FinishTask.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace quendle::test {

namespace {
constexpr int deepest = 16;

void walk(AtspiAccessible* element, const std::function<void(AtspiAccessible*)>& visit, int depth)
{
    visit(element);
    // The root has depth 0 and the check follows the visit, so elements at depth 17 are still
    // visited but their children are not. This bounds the walk in a very deep or cyclic tree.
    if (depth > deepest)
        return;
    const int count = atspi_accessible_get_child_count(element, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiRef child(atspi_accessible_get_child_at_index(element, i, nullptr));
        if (child)
            walk(child.get(), visit, depth + 1);
    }
}
} // namespace

QString atspiText(gchar* text)
{
    // A null text, as a failed call returns, becomes an empty string.
    const auto result = QString::fromUtf8(text ? text : "");
    g_free(text);
    return result;
}

QString nameOf(AtspiAccessible* element)
{
    return atspiText(atspi_accessible_get_name(element, nullptr));
}

QString roleNameOf(AtspiAccessible* element)
{
    return atspiText(atspi_accessible_get_role_name(element, nullptr));
}

bool hasState(AtspiAccessible* element, AtspiStateType state)
{
    std::unique_ptr<AtspiStateSet, AtspiUnref> states(atspi_accessible_get_state_set(element));
    return states && atspi_state_set_contains(states.get(), state);
}

bool doAction(AtspiAccessible* element, const QString& name)
{
    // Null when the element offers no actions; otherwise a reference of our own, released below.
    AtspiAction* action = atspi_accessible_get_action_iface(element);
    if (!action)
        return false;
    const int count = atspi_action_get_n_actions(action, nullptr);
    bool done = false;
    // The loop goes on past a matching action that fails, so true means that one was carried out.
    for (int i = 0; i < count && !done; ++i)
        if (atspiText(atspi_action_get_action_name(action, i, nullptr))
                .compare(name, Qt::CaseInsensitive)
            == 0)
            done = atspi_action_do_action(action, i, nullptr);
    g_object_unref(action);
    return done;
}

std::vector<AtspiRef> windowsOfProcess(qint64 processId)
{
    std::vector<AtspiRef> windows;
    AtspiRef desktop(atspi_get_desktop(0));
    atspi_accessible_clear_cache(desktop.get());
    const int count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiRef application(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (!application
            || qint64(atspi_accessible_get_process_id(application.get(), nullptr)) != processId)
            continue;
        const int windowCount = atspi_accessible_get_child_count(application.get(), nullptr);
        for (int w = 0; w < windowCount; ++w)
            if (AtspiRef window {
                    atspi_accessible_get_child_at_index(application.get(), w, nullptr) })
                windows.push_back(std::move(window));
        if (!windows.empty())
            break;
    }
    return windows;
}

AtspiRef windowOfProcess(qint64 processId)
{
    std::vector<AtspiRef> windows = windowsOfProcess(processId);
    return windows.empty() ? nullptr : std::move(windows.front());
}

AtspiRef windowOfProcessNamed(qint64 processId, const QString& name)
{
    for (AtspiRef& window : windowsOfProcess(processId))
        if (nameOf(window.get()) == name)
            return std::move(window);
    return nullptr;
}

AtspiRef findNamed(AtspiAccessible* root, const QString& name)
{
    AtspiRef found;
    forEachElement(root, [&](AtspiAccessible* element) {
        // The walk cannot stop early, so later matches are ignored. The extra reference keeps the
        // element alive after the walk releases its own.
        if (!found && nameOf(element) == name)
            found = AtspiRef(static_cast<AtspiAccessible*>(g_object_ref(element)));
    });
    return found;
}

void forEachElement(AtspiAccessible* root, const std::function<void(AtspiAccessible*)>& visit)
{
    walk(root, visit, 0);
}

QString startAccessibleRerun(QProcess& process)
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUENDLE_TEST_RERUN"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    process.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=%1.%2")
                .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name())) });
    if (!process.waitForStarted(generousDeadlineMs))
        return {};
    for (;;) {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(generousDeadlineMs))
                return {};
        }
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        if (line.startsWith(QLatin1String("ready")))
            return line;
    }
}

} // namespace quendle::test
