// A new user's first start: the program, run as its own process on the test session's desktop
// with nothing configured and nothing stored, opens its first-run window, and a person gets
// through it with the keyboard alone: signs in with a code from the (local) Quendle service,
// picks a dictation style and starts dictating.
#include "EndToEndFixture.h"
#include "Onboarding/DictationStyle.h"
#include "servers/FakeQuendleService.h"
#include "support/AtspiTree.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::test;

namespace {

constexpr int stepTimeoutMs = 15000;

QString xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

class OnboardingEndToEndTest : public EndToEndFixture {
protected:
    void SetUp() override
    {
        EndToEndFixture::SetUp();
        ASSERT_LE(atspi_init(), 1);
    }
    void TearDown() override
    {
        if (m_program)
            m_program->terminate(exitTimeoutMs);
        EndToEndFixture::TearDown();
    }

    QString defaultsPath() const
    {
        return m_folder.filePath(QStringLiteral("config/com.tolmarin.brenvik/defaults.json"));
    }

    // The first-run window, found by its title as a window manager lists it.
    QString waitForWindow()
    {
        QString window;
        (void)QTest::qWaitFor(
            [&] {
                window
                    = xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--pid"), QString::number(m_program->processId()),
                                  QStringLiteral("--name"), QStringLiteral("^Quendle$") })
                          .section(u'\n', 0, 0);
                return !window.isEmpty();
            },
            startupTimeoutMs);
        return window;
    }

    AtspiRef accessibleWindow()
    {
        AtspiRef window;
        (void)QTest::qWaitFor(
            [&] { return (window = windowOfProcess(m_program->processId())) != nullptr; },
            stepTimeoutMs);
        return window;
    }

    // Waits until the window shows an element of that name (with the state, when given).
    bool waitForElement(const QString& name, std::optional<AtspiStateType> state = std::nullopt)
    {
        return QTest::qWaitFor(
            [&] {
                AtspiRef window = windowOfProcess(m_program->processId());
                if (!window)
                    return false;
                // A label and its field may share the name: any of them will do.
                bool found = false;
                forEachElement(window.get(), [&](AtspiAccessible* element) {
                    found = found
                        || (nameOf(element) == name && hasState(element, ATSPI_STATE_SHOWING)
                            && (!state || hasState(element, *state)));
                });
                return found;
            },
            stepTimeoutMs);
    }

    // Every control a person can reach with the keyboard says what it is to a screen reader.
    void expectEveryFocusableElementNamed(const char* screen)
    {
        AtspiRef window = accessibleWindow();
        ASSERT_TRUE(window);
        QStringList seen;
        forEachElement(window.get(), [&](AtspiAccessible* element) {
            if (!hasState(element, ATSPI_STATE_FOCUSABLE)
                || !hasState(element, ATSPI_STATE_SHOWING))
                return;
            const QString name = nameOf(element);
            seen << roleNameOf(element) + QStringLiteral(" \"") + name + u'"';
            EXPECT_FALSE(name.isEmpty())
                << screen << ": a " << roleNameOf(element).toStdString() << " without a name";
        });
        EXPECT_FALSE(seen.isEmpty()) << screen;
        std::printf("%s: %s\n", screen, qPrintable(seen.join(QStringLiteral(", "))));
    }

    void type(const QString& text)
    {
        xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text });
    }
    void key(const QString& name) { xdotool({ QStringLiteral("key"), name }); }
};

TEST_F(OnboardingEndToEndTest, AFirstStartGoesFromSignInToTheFinishedScreenByKeyboard)
{
    FakeQuendleService service;
    // The one thing set: where the (local) service is. No mode, no bindings, nothing stored.
    UserDefaults(defaultsPath())
        .setString(QStringLiteral("serverURL"), service.baseURL().toString());
    startProgram();

    const QString window = waitForWindow();
    ASSERT_FALSE(window.isEmpty()) << "no first-run window\n" << m_program->output().toStdString();
    EXPECT_EQ(xdotool({ QStringLiteral("getwindowname"), window }), QStringLiteral("Quendle"));
    // A screen reader announces the window, by its title.
    AtspiRef root;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (root = windowOfProcessNamed(m_program->processId(), QStringLiteral("Quendle")))
                != nullptr;
        },
        stepTimeoutMs));
    EXPECT_EQ(roleNameOf(root.get()).toStdString(), "frame");
    ASSERT_EQ(
        xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window }), QString());
    ASSERT_TRUE(waitForElement(QStringLiteral("Email"), ATSPI_STATE_FOCUSED))
        << m_program->output().toStdString();
    ASSERT_NO_FATAL_FAILURE(expectEveryFocusableElementNamed("sign-in"));

    type(QStringLiteral("ada@example.com"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(service.waitForRequests(1, std::chrono::milliseconds(stepTimeoutMs)));
    const auto start = service.requests(QStringLiteral("/v1/auth/start"));
    ASSERT_EQ(start.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(start.first().body).object().value(QStringLiteral("email")),
        QStringLiteral("ada@example.com"));
    ASSERT_TRUE(waitForElement(QStringLiteral("Code from the email"), ATSPI_STATE_FOCUSED));
    ASSERT_NO_FATAL_FAILURE(expectEveryFocusableElementNamed("code"));

    type(QStringLiteral("424242"));
    const DictationStyle hold = DictationStyle::hold;
    ASSERT_TRUE(waitForElement(hold.title(), ATSPI_STATE_FOCUSED))
        << "the checklist did not follow the sign-in\n"
        << m_program->output().toStdString();
    ASSERT_EQ(service.requests(QStringLiteral("/v1/auth/verify")).size(), 1);
    ASSERT_NO_FATAL_FAILURE(expectEveryFocusableElementNamed("checklist"));

    key(QStringLiteral("space"));
    ASSERT_TRUE(waitForElement(hold.title(), ATSPI_STATE_CHECKED));
    // Backwards from the first card the keyboard wraps round to the last control.
    key(QStringLiteral("shift+Tab"));
    ASSERT_TRUE(waitForElement(QStringLiteral("Start dictating"), ATSPI_STATE_FOCUSED));
    ASSERT_TRUE(waitForElement(QStringLiteral("Start dictating"), ATSPI_STATE_ENABLED))
        << "the checklist is not complete\n"
        << m_program->output().toStdString();
    key(QStringLiteral("space"));
    ASSERT_TRUE(waitForElement(QStringLiteral("Try it here"), ATSPI_STATE_FOCUSED));
    ASSERT_NO_FATAL_FAILURE(expectEveryFocusableElementNamed("finished"));

    // What the program wrote, read as its next start would.
    UserDefaults written(defaultsPath());
    const HotkeyStore stored(written);
    ASSERT_EQ(stored.bindings().size(), 1u);
    EXPECT_EQ(stored.hotkey(HotkeyAction::dictatePushToTalk), hold.defaultHotkey());
}

} // namespace
