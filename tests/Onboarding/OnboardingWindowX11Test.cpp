// The onboarding window on a desktop managed by openbox: where it sits on a laptop's screen, and
// where the keyboard goes, with keys typed on the X server into the real window.
#include "DesignSystem/BrenButton.h"
#include "Onboarding/OnboardingFixture.h"
#include "Onboarding/OnboardingView.h"
#include "Onboarding/OnboardingWindowController.h"
#include "Onboarding/StepRow.h"
#include "Onboarding/TypedKeys.h"
#include "servers/ScriptedHttpServer.h"
#include "support/KeyTargetProcess.h"
#include "support/RerunTest.h"
#include "support/WindowManager.h"
#include "support/X11Input.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace quendle;
using Step = OnboardingStep;
using Mic = PermissionsBackend::MicrophoneAuthorization;
using Keys = test::TypedKeys;

namespace {

class OnboardingWindowX11Test : public test::OnboardingFixture {
protected:
    void open()
    {
        controller = std::make_unique<OnboardingWindowController>(
            manager.get(), [] {},
            OnboardingModel::Environment { &session, &clock, openAI.baseUrl() });
        controller->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window(), test::generousDeadlineMs));
        test::finish(model().refreshed());
    }
    QWidget& window() { return *controller->window(); }
    OnboardingView& view() { return *controller->view(); }
    OnboardingModel& model() { return view().model(); }
    StepRow& row(Step step) { return rowOf(view(), step); }

    test::ScriptedHttpServer openAI;
    std::unique_ptr<OnboardingWindowController> controller;
};

class OnboardingKeyboardX11Test : public OnboardingWindowX11Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keys.isConnected());
        ASSERT_TRUE(windowManager.isRunning());
        setMode(ServiceMode::ownKey);
        permissions->microphone = Mic::notDetermined;
    }

    test::WindowManager windowManager;
    Keys keys;
};

TEST_F(OnboardingKeyboardX11Test, TheKeyFieldThatOpensTakesTheKeyboard)
{
    open();
    ASSERT_TRUE(test::X11Input::focus(window()));
    StepRow& key = row(Step::key);
    ASSERT_EQ(key.button()->text(), QStringLiteral("Enter the key"));
    ASSERT_TRUE(keys.tabTo(key.button(), 16));
    keys.tap(Keys::space);
    ASSERT_TRUE(test::spinUntil([&] { return key.keyEntry()->isVisible(); }));
    EXPECT_TRUE(Keys::focusReaches(key.keyField()))
        << QApplication::focusWidget()->accessibleName().toStdString();
}

// A key checked from the keyboard: its field keeps the keyboard while the check runs and after
// a refusal, where the key is corrected; an accepted key hands it to the next step to do,
// never to a link or to "Later", which closes the window.
TEST_F(OnboardingKeyboardX11Test, AKeyCheckLeavesTheKeyboardWithTheKeyOrTheNextStep)
{
    open();
    ASSERT_TRUE(test::X11Input::focus(window()));
    StepRow& key = row(Step::key);
    ASSERT_TRUE(keys.tabTo(key.button(), 16));
    keys.tap(Keys::space);
    ASSERT_TRUE(Keys::focusReaches(key.keyField()));
    QApplication::clipboard()->setText(QStringLiteral("sk-typo"));
    keys.chord(Keys::control, Keys::letterV);
    ASSERT_TRUE(test::spinUntil([&] { return key.checkButton()->isEnabled(); }));
    QList<QWidget*> reached;
    // Goes before the list it fills.
    QObject watch;
    QObject::connect(
        qApp, &QApplication::focusChanged, &watch, [&](QWidget*, QWidget* now) { reached << now; });

    openAI.enqueue(test::ScriptedAnswer::json(401, "{}"));
    ASSERT_TRUE(keys.moveFocus());
    ASSERT_EQ(QApplication::focusWidget(), key.checkButton());
    keys.tap(Keys::space);
    ASSERT_TRUE(test::spinUntil(
        [&] { return model().keyCheck().state == OnboardingModel::KeyCheck::State::failed; }));
    EXPECT_TRUE(Keys::focusReaches(key.keyField())) << "after a refusal";

    openAI.enqueue(test::ScriptedAnswer::json(200, R"({"data":[]})"));
    ASSERT_TRUE(keys.moveFocus());
    keys.tap(Keys::space);
    ASSERT_TRUE(test::spinUntil([&] { return model().isDone(Step::key); }));
    EXPECT_TRUE(Keys::focusReaches(row(Step::microphone).button())) << "after the key was stored";
    QStringList passed;
    for (const QWidget* widget : reached)
        if (widget != key.keyField() && widget != key.checkButton()
            && widget != row(Step::microphone).button())
            passed << (widget ? widget->accessibleName() + widget->objectName() : QString());
    EXPECT_TRUE(passed.isEmpty()) << "the keyboard passed through "
                                  << passed.join(QStringLiteral(", ")).toStdString();
}

// The user went to another program while the checklist waited on the keyring; the program's
// other windows (the tray icon's, the overlay's) must not take the keyboard.
TEST_F(OnboardingKeyboardX11Test, AfterAGrantTheWindowThatAskedComesBackWithTheKeyboard)
{
    std::vector<std::unique_ptr<QWidget>> others;
    for (int n = 0; n < 4; ++n) {
        others.push_back(std::make_unique<QWidget>());
        others.back()->setGeometry(20 + 40 * n, 20, 120, 80);
        others.back()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(others.back().get(), test::generousDeadlineMs));
    }
    open();
    ASSERT_TRUE(test::X11Input::focus(window()));
    QWidget* grant = row(Step::microphone).button();
    ASSERT_TRUE(keys.tabTo(grant, 16));

    secrets->hang();
    keys.tap(Keys::space);
    ASSERT_TRUE(test::spinUntil([&] { return secrets->waitingCalls() > 0; }));
    QWidget* focused = window().focusWidget();
    ASSERT_NE(focused, nullptr);
    test::KeyTargetProcess elsewhere;
    ASSERT_TRUE(elsewhere.start());
    // The other window holds the keyboard before the answer comes: only the window that
    // asked can bring it back.
    ASSERT_TRUE(test::spinUntil([&] {
        return test::X11Input::inputFocus() == elsewhere.windowId();
    })) << "the keyboard is on window "
        << test::X11Input::inputFocus();
    secrets->letGo();

    const auto onboarding = (unsigned long)window().winId();
    EXPECT_TRUE(test::spinUntil([&] { return test::X11Input::inputFocus() == onboarding; }))
        << "the keyboard is on window " << test::X11Input::inputFocus();
    EXPECT_TRUE(Keys::focusReaches(focused));
}

// Each screen the window shows, every control it holds inside the screen's free area, where a
// click reaches it; the window centred while it fits. Each test runs again on an X server of a
// laptop's size, with openbox; on the smallest the checklist is taller than the screen.
class OnboardingOnALaptopScreenX11Test : public OnboardingWindowX11Test {
protected:
    void SetUp() override { grantBoth(); }
    // The screen's size in a run on a laptop's desktop, as the run was told it.
    static constexpr char screenSize[] = "QUENDLE_TEST_LAPTOP_SCREEN";

    // In the test's own process, runs the test again on each laptop's desktop and answers false;
    // in such a run, true.
    static bool onALaptopsScreen()
    {
        if (test::isRerun()) {
            const QSize screen = QGuiApplication::primaryScreen()->size();
            EXPECT_EQ(qEnvironmentVariable(screenSize),
                QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
            return true;
        }
        for (const QSize size : { QSize(1280, 800), QSize(1366, 768), QSize(1024, 600) }) {
            const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            SCOPED_TRACE(name.toStdString());
            test::PrivateDesktop desktop(size);
            EXPECT_TRUE(desktop.isReady());
            const test::Rerun rerun = test::rerunCurrentTest(
                { QStringLiteral("env"), QStringLiteral("DISPLAY=") + desktop.display(),
                    QString::fromLatin1(screenSize) + u'=' + name });
            EXPECT_TRUE(rerun.passed()) << rerun.output.toStdString();
        }
        return false;
    }

    QScrollArea* scroll() { return window().findChild<QScrollArea*>(); }
    bool scrolls() { return scroll()->verticalScrollBar()->isVisible(); }
    QRect available() { return window().screen()->availableGeometry(); }
    // Inside the free area, and centred unless it fills the height: the first show centres the
    // window before the window manager adds its frame, which may put it off by the frame's size.
    bool isPlaced()
    {
        const QRect frame = window().frameGeometry();
        if (!available().contains(frame))
            return false;
        const QPoint offset = frame.center() - available().center();
        const QSize frameExtra = frame.size() - window().size();
        return scrolls()
            || (std::abs(offset.x()) <= frameExtra.width() + 4
                && std::abs(offset.y()) <= frameExtra.height() + 4);
    }
    // Once the window manager placed the window after its last change of size.
    void expectEveryControlOnScreen(const char* screen)
    {
        SCOPED_TRACE(screen);
        QApplication::processEvents();
        EXPECT_TRUE(test::spinUntil([&] { return isPlaced(); }))
            << "the window is at " << rectText(window().frameGeometry()) << " on "
            << rectText(available());
        const int frameExtra = window().frameGeometry().height() - window().height();
        EXPECT_EQ(scrolls(),
            view().heightForWidth(OnboardingView::width) > available().height() - frameExtra);
        const QList<QWidget*> controls = window().findChildren<QWidget*>();
        int seen = 0;
        for (QWidget* control : controls) {
            if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(&window())
                || control->size().width() < 2)
                continue;
            ++seen;
            scroll()->ensureWidgetVisible(control);
            // Read again until it holds: a move of the window or a new layout that is still on
            // its way shifts the control after the window counted as placed.
            QRect global;
            const auto reachable = [&] {
                global = QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
                return available().contains(global)
                    && test::X11Input::clickReaches(window(), global.center());
            };
            test::spinUntil(reachable);
            const std::string where = nameOf(*control) + " at " + rectText(global);
            EXPECT_TRUE(available().contains(global)) << where;
            EXPECT_TRUE(test::X11Input::clickReaches(window(), global.center())) << where;
        }
        EXPECT_GT(seen, 0);
    }
    static std::string nameOf(const QWidget& control)
    {
        if (!control.accessibleName().isEmpty())
            return control.accessibleName().toStdString();
        if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
            return button->text().toStdString();
        return control.metaObject()->className();
    }
    static std::string rectText(const QRect& rect)
    {
        return QStringLiteral("%1×%2+%3+%4")
            .arg(rect.width())
            .arg(rect.height())
            .arg(rect.x())
            .arg(rect.y())
            .toStdString();
    }
};

TEST_F(OnboardingOnALaptopScreenX11Test, SignInThenTheChecklist)
{
    if (!onALaptopsScreen())
        return;
    setMode(ServiceMode::service);
    open();
    ASSERT_EQ(view().screen(), OnboardingView::Screen::signIn);
    expectEveryControlOnScreen("the sign-in");
    signIn();
    ASSERT_TRUE(
        test::spinUntil([&] { return view().screen() == OnboardingView::Screen::checklist; }));
    expectEveryControlOnScreen("the checklist");
}

TEST_F(OnboardingOnALaptopScreenX11Test, AnOwnKeyRejected)
{
    if (!onALaptopsScreen())
        return;
    setMode(ServiceMode::ownKey);
    open();
    StepRow& key = row(Step::key);
    ASSERT_TRUE(key.keyEntry()->isVisible());
    expectEveryControlOnScreen("the key entry");
    openAI.enqueue(test::ScriptedAnswer::json(401, "{}"));
    QTest::keyClicks(key.keyField(), QStringLiteral("sk-typo"));
    QTest::keyClick(key.keyField(), Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil(
        [&] { return model().keyCheck().state == OnboardingModel::KeyCheck::State::failed; }));
    expectEveryControlOnScreen("the key rejected");
}

} // namespace
