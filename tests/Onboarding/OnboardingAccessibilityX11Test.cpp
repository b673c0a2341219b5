// What a screen reader finds of the finished screen and the sign-in screen over the accessibility
// bus. The screens run in a second process (this test started again), since a process cannot
// answer the bus while it waits for the answer itself.
#include "Account/SignInModel.h"
#include "DesignSystem/WindowAccessible.h"
#include "Onboarding/CodeBoxes.h"
#include "Onboarding/DictationStyle.h"
#include "Onboarding/FinishedScreen.h"
#include "Onboarding/OnboardingFixture.h"
#include "Onboarding/OnboardingModel.h"
#include "Onboarding/SignInView.h"
#include "support/AtspiTree.h"
#include "support/RerunTest.h"
#include "support/X11Input.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>
#include <cstdio>
#include <unistd.h>

using namespace quendle;
using namespace quendle::test;
using Answer = FakeQuendleService::Answer;

namespace {

const QString refusal
    = QStringLiteral("That code doesn’t match. Check the latest email and try again.");

void report(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// An AT-SPI event of one kind, as it arrives on the bus: its source's name and description.
struct Heard {
    QString name;
    QString description;
};

void hear(AtspiEvent* event, void* heard)
{
    static_cast<std::vector<Heard>*>(heard)->push_back({ nameOf(event->source),
        atspiText(atspi_accessible_get_description(event->source, nullptr)) });
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

class OnboardingAccessibilityX11Test : public OnboardingFixture {
protected:
    // The second process: the finished screen of the hold style beside the sign-in screen in
    // its code step, the keyboard in the code boxes. On "refuse" from the test it types a code
    // that the service refuses.
    void serveTheScreens()
    {
        grantBoth();
        OnboardingModel model(*manager,
            OnboardingModel::Environment {
                &session, &clock, QUrl(QStringLiteral("http://127.0.0.1:9")) });
        model.choose(DictationStyle::hold);
        // As every window of the program's.
        WindowAccessible::install();
        QWidget window;
        window.setWindowTitle(QStringLiteral("screens"));
        auto* row = new QHBoxLayout(&window);
        row->addWidget(new FinishedScreen(
            model, [] {}, [] {}));
        auto* signIn = new SignInView(session, [] {});
        row->addWidget(signIn);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, generousDeadlineMs));
        ASSERT_TRUE(X11Input::focus(window));
        signIn->model().setEmail(QStringLiteral("ada@example.com"));
        signIn->model().sendCode();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return signIn->isCodePhase() && signIn->codeBoxes()->field()->hasFocus(); },
            generousDeadlineMs));
        QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&commands, &QSocketNotifier::activated, [&] {
            char line[64] = {};
            if (::read(STDIN_FILENO, line, sizeof line - 1) <= 0)
                return;
            service.enqueue(QStringLiteral("/v1/auth/verify"), Answer::error(400, "wrong_code"));
            signIn->model().editCode(QStringLiteral("999999"));
        });
        report("ready");
        QEventLoop().exec();
    }

    void startTheScreens()
    {
        ASSERT_LE(atspi_init(), 1);
        ASSERT_EQ(startAccessibleRerun(screens), QStringLiteral("ready"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (window = windowOfProcess(screens.processId())) != nullptr; },
            generousDeadlineMs));
    }

    void TearDown() override
    {
        if (screens.state() != QProcess::NotRunning) {
            screens.kill();
            screens.waitForFinished(generousDeadlineMs);
        }
    }

    QProcess screens;
    AtspiRef window;
};

// Only the window is a frame; the finished screen reads in the order of its sentence; the code
// field covers the row of boxes and alone holds the focus; a refused code is announced on it.
TEST_F(OnboardingAccessibilityX11Test, TheScreensReadAsTheyAreSeen)
{
    if (isRerun()) {
        serveTheScreens();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(startTheScreens());
    EXPECT_EQ(atspi_accessible_get_role(window.get(), nullptr), ATSPI_ROLE_FRAME);
    QStringList frames, focused, texts;
    AtspiRef code;
    forEachElement(window.get(), [&](AtspiAccessible* element) {
        const QString name = nameOf(element);
        if (element != window.get()
            && atspi_accessible_get_role(element, nullptr) == ATSPI_ROLE_FRAME)
            frames << name;
        if (hasState(element, ATSPI_STATE_FOCUSED))
            focused << name + u'/' + roleNameOf(element);
        if (!name.isEmpty())
            texts << name;
        if (name == QLatin1String("Code from the email"))
            code.reset(static_cast<AtspiAccessible*>(g_object_ref(element)));
    });
    EXPECT_TRUE(frames.isEmpty()) << "frames inside the window: "
                                  << frames.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(focused, QStringList { QStringLiteral("Code from the email/text") });

    const auto at = [&](const QString& start) {
        for (qsizetype i = 0; i < texts.size(); ++i)
            if (texts[i].startsWith(start))
                return i;
        return qsizetype(-1);
    };
    const qsizetype hold = at(QStringLiteral("Try it right here: hold"));
    const qsizetype cap = at(QStringLiteral("Right Alt"));
    const qsizetype talk = at(QStringLiteral("and talk."));
    ASSERT_GE(hold, 0);
    EXPECT_TRUE(hold < cap && cap < talk) << texts.join(QStringLiteral(" | ")).toStdString();

    ASSERT_TRUE(code);
    AtspiComponent* component = atspi_accessible_get_component_iface(code.get());
    ASSERT_TRUE(component);
    std::unique_ptr<AtspiRect, decltype(&g_free)> box(
        atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr), &g_free);
    g_object_unref(component);
    ASSERT_TRUE(box);
    EXPECT_GE(box->width, CodeBoxes::count * CodeBoxes::boxWidth);
    EXPECT_EQ(box->height, CodeBoxes::boxHeight);

    std::vector<Heard> heard;
    AtspiEventListener* listener = atspi_event_listener_new(&hear, &heard, nullptr);
    ASSERT_TRUE(atspi_event_listener_register(
        listener, "object:property-change:accessible-description", nullptr));
    screens.write("refuse\n");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(heard.begin(), heard.end(), [](const Heard& event) {
                return event.name == QLatin1String("Code from the email")
                    && event.description == refusal;
            });
        },
        generousDeadlineMs))
        << "no announcement of the refusal on the code field";
    atspi_event_listener_deregister(
        listener, "object:property-change:accessible-description", nullptr);
    g_object_unref(listener);
}

} // namespace
