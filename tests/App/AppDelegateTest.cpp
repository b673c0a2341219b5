#include "App/AppDelegate.h"

#include "Account/AccountSession.h"
#include "Dictation/DictationCoordinator.h"
#include "Hotkeys/HotkeyEngine.h"
#include "Hotkeys/HotkeyManager.h"
#include "Onboarding/OnboardingWindowController.h"
#include "Platform/Application/ApplicationActivation.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Power/SystemWake.h"
#include "Settings/SettingsWindowController.h"
#include "Update/Updater.h"
#include "fakes/CapturingLogSink.h"
#include "fakes/FakeAudioInputBackend.h"
#include "fakes/FakeKeyboardTap.h"
#include "fakes/FakePasteKeystroke.h"
#include "fakes/FakePermissionsBackend.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeSoundPlayer.h"
#include "fakes/FakeTrayIcon.h"
#include "fakes/FakeUpdateAlerts.h"
#include "fakes/VirtualClock.h"
#include "servers/FakeQuendleService.h"
#include "support/FinishTask.h"
#include "support/UpdateFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace quendle;
using namespace std::chrono_literals;
using Activity = MenuBarController::Activity;
using EventKind = HotkeyEvent::Kind;

namespace {

// Secrets are placed directly under this name and an account name, so both must match what the
// application looks up.
const QString service = QStringLiteral("com.tolmarin.brenvik");

class AppDelegateTest : public testing::Test {
public:
    AppDelegateTest()
    {
        // Starts from an empty settings file. The server address is written before a delegate
        // exists, so requests go to the fake service from the first one on.
        QFile::remove(UserDefaults::standardFilePath());
        UserDefaults::standard().setString(
            QStringLiteral("serverURL"), fakeService.baseURL().toString());
        UserDefaults::standard().setBool(QStringLiteral("playSounds"), false);
    }
    ~AppDelegateTest() override
    {
        // The delegate goes before the file, so whatever it may write while shutting down cannot
        // bring the file back for the next test.
        delegate.reset();
        QFile::remove(UserDefaults::standardFilePath());
    }

    // Kept out of the constructor so that a test can set defaults and store a key first, as they
    // would be before a real launch. It can be called again after delegate.reset().
    void makeDelegate()
    {
        test::writeBundle(bundle.filePath(QStringLiteral("Quendle")), QStringLiteral("1"), {});
        // Hotkeys, taps, recorder, overlay and updater share one virtual clock, so deadlines set
        // by one part can be compared with the time seen by another.
        auto hotkeys = std::make_unique<HotkeyManager>(HotkeyManager::Environment {
            &UserDefaults::standard(), &clock,
            [this](HotkeyEngine::Handler handler) {
                return std::make_unique<HotkeyEngine>(std::move(handler), taps.factory(), clock);
            },
            std::make_unique<ApplicationActivation>(), std::make_unique<SystemWake>() });
        auto dictation = std::make_unique<DictationCoordinator>(
            std::make_unique<AudioRecorder>(input, clock), std::make_unique<OverlayHUD>(clock),
            AccountSession::shared(), quietServices(), clock);
        auto updater = std::make_unique<Updater>(
            clock, fakeService.baseURL(), bundle.filePath(QStringLiteral("Quendle")), alerts);
        delegate = std::make_unique<AppDelegate>(
            std::move(hotkeys), std::move(dictation), std::move(updater));
        // This hook has to be in place before applicationDidFinishLaunching(), after which the
        // menu bar is expected to exist. It keeps the real controller and swaps only the tray
        // icon.
        delegate->makeMenuBar = [this](TranscriptHistory& history, std::function<void()> primary,
                                    std::function<void()> settings, std::function<void()> quit) {
            auto fake = std::make_unique<test::FakeTrayIcon>();
            // The plain pointer is taken before ownership moves into the controller.
            tray = fake.get();
            return std::make_unique<MenuBarController>(history, std::move(primary),
                std::move(settings), std::move(quit), std::move(fake),
                MenuBarController::Services {});
        };
        // Quitting is counted instead of carried out, since it would otherwise end the test
        // process.
        delegate->quit = [this] { ++quits; };
    }

    // Routing never gets as far as transcribing; only the start of a recording asks anything.
    static DictationCoordinator::Services quietServices()
    {
        DictationCoordinator::Services services;
        services.toggleKeys = [] { return std::optional<QString>(); };
        services.onDeviceSupported = [] { return true; };
        return services;
    }

    // The value has seven characters, the number the keychain probe is expected to log.
    void storeKey() { secrets->storeRaw(service, QStringLiteral("openai-api-key"), "sk-test"); }

    QTemporaryDir bundle;
    test::VirtualClock clock;
    test::ScopedFakePermissions permissions;
    test::ScopedFakeSecretStore secrets;
    test::ScopedLogCapture logs;
    test::FakeQuendleService fakeService { QString() };
    test::FakeTapControl taps;
    // Shared with the recorder, so the test's own handle stays valid whatever the delegate does
    // with its copy. The alerts below work the same way.
    std::shared_ptr<test::FakeAudioInputBackend> input
        = std::make_shared<test::FakeAudioInputBackend>();
    std::shared_ptr<test::FakeUpdateAlerts> alerts = std::make_shared<test::FakeUpdateAlerts>();
    // Not owned: it is valid only as long as the menu bar controller that holds the icon.
    test::FakeTrayIcon* tray = nullptr;
    int quits = 0;
    // Declared last so that it is destroyed before the clock, taps and other fakes it refers to,
    // even without the explicit reset.
    std::unique_ptr<AppDelegate> delegate;
};

// Keeps the messages of the "app" category in the order they were logged. Tests compare positions
// in this list, so other categories must not shift them.
QStringList appLines(const test::CapturingLogSink& sink)
{
    QStringList lines;
    for (const LogRecord& record : sink.records()) {
        if (record.category == QLatin1String("app"))
            lines.append(record.message);
    }
    return lines;
}

} // namespace

TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrder)
{
    storeKey();
    UserDefaults::standard().setBool(QStringLiteral("probeKeychainAtLaunch"), true);
    makeDelegate();
    delegate->applicationDidFinishLaunching();
    // The launch does not wait for the keyring; what needs its answers follows them.
    const auto adopted = QStringLiteral("existing OpenAI key found: staying in own-key mode");
    const auto onboardingShown = [this] {
        const QWidget* window = delegate->onboarding().window();
        return window && window->isVisible();
    };
    // Both signs are awaited because they come from separate steps after the keyring's answers;
    // seeing one does not prove the other has happened.
    ASSERT_TRUE(
        test::spinUntil([&] { return appLines(*logs).contains(adopted) && onboardingShown(); }));

    const QStringList lines = appLines(*logs);
    const QStringList expectedStart {
        QStringLiteral("didFinishLaunching, activationPolicy=1"),
        QStringLiteral("permission accessibility = granted"),
        QStringLiteral("permission microphone = granted"),
    };
    // These lines are written during the launch call itself, so their exact positions are fixed.
    // The keyring lines are checked only for their order.
    EXPECT_EQ(lines.mid(0, expectedStart.size()), expectedStart);
    // indexOf gives -1 for a missing line, which fails this check too, so the probe must be
    // present and come after the three opening lines.
    const auto probe = lines.indexOf(QStringLiteral("keychain probe: read 7 characters"));
    EXPECT_GE(probe, expectedStart.size()) << lines.join(u'\n').toStdString();
    // The wait above has made sure the adoption line exists, so its index is a real position and
    // not -1.
    EXPECT_LT(probe, lines.indexOf(adopted));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("sk-test")));
    ASSERT_NE(delegate->menuBar(), nullptr);
    EXPECT_TRUE(taps.waitForAttachedTap());
    EXPECT_GT(clock.activeTimerCount(), 0) << "the update schedule is running";
    // Own-key mode asks the service nothing at launch.
    EXPECT_TRUE(fakeService.requests(QStringLiteral("/v1/account")).isEmpty());
    // A key, both permissions, but no dictation hotkey: onboarding was shown.
}

TEST_F(AppDelegateTest, OurOwnPasteIsExpectedUntilAMomentStillAheadOnTheTapsClock)
{
    clock.advance(std::chrono::hours(1)); // a machine that has been up for a while
    makeDelegate();
    delegate->hotkeys().start();
    ASSERT_TRUE(taps.waitForAttachedTap());
    test::FakePasteKeystroke paste;
    AppDelegate::skipOwnPaste(paste, delegate->hotkeys());

    ASSERT_TRUE(paste.post({}));

    const auto told = taps.tap()->expectedKeys();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].keys,
        (std::vector<SyntheticKey> { { 37, true }, { 55, true }, { 55, false }, { 37, false } }));
    EXPECT_GT(told[0].deadline, clock.monotonicInstant()) << "every key has expired at once";
    EXPECT_LE(told[0].deadline, clock.monotonicInstant(10s));
}

TEST_F(AppDelegateTest, TheKeychainIsReadAtLaunchOnlyWhenAskedAndLogsMinusOneWithoutAKey)
{
    struct Case {
        bool probe;
        std::optional<QString> line;
    };
    // No key is stored in this test, so a probe logs -1, which cannot be mistaken for the length
    // of a stored value.
    const Case cases[] = {
        { false, std::nullopt },
        { true, QStringLiteral("keychain probe: read -1 characters") },
    };
    for (const Case& c : cases) {
        logs->clear();
        UserDefaults::standard().setBool(QStringLiteral("probeKeychainAtLaunch"), c.probe);
        makeDelegate();
        delegate->applicationDidFinishLaunching();
        // The keyring answers in order: onboarding, shown after its answers, follows the probe.
        ASSERT_TRUE(test::spinUntil([this] {
            const QWidget* window = delegate->onboarding().window();
            return window && window->isVisible();
        }));
        const QStringList lines = appLines(*logs);
        const bool probed = std::any_of(lines.begin(), lines.end(),
            [](const QString& line) { return line.startsWith(QStringLiteral("keychain probe")); });
        // Without the setting, the probe line must be missing altogether, not merely show another
        // number.
        EXPECT_EQ(probed, c.line.has_value());
        if (c.line) {
            EXPECT_TRUE(lines.contains(*c.line));
        }
        // Ends this launch before the next begins. Otherwise makeDelegate() would build the new
        // delegate while the old one was still alive.
        delegate.reset();
    }
}

TEST_F(AppDelegateTest, ServiceModeRefreshesTheAccountOnceAtLaunch)
{
    UserDefaults::standard().setString(QStringLiteral("serviceMode"), QStringLiteral("service"));
    makeDelegate();
    test::finish(AccountSession::shared().didSignIn(QStringLiteral("device-token-1")));
    ASSERT_TRUE(AccountSession::shared().isSignedIn());
    // Signing in may already have asked for the account, so the launch is judged by the difference
    // and not by the total.
    const auto before = fakeService.requests(QStringLiteral("/v1/account")).size();

    delegate->applicationDidFinishLaunching();
    EXPECT_TRUE(
        fakeService.waitForRequests(static_cast<qsizetype>(fakeService.requests().size()) + 1));
    EXPECT_EQ(fakeService.requests(QStringLiteral("/v1/account")).size(), before + 1);

    // The session is shared by the whole process and outlives the fixture, so a sign-in left here
    // would carry over into later tests.
    test::finish(AccountSession::shared().signOut());
}

TEST_F(AppDelegateTest, HotkeyEventsRouteToTheCoordinator)
{
    storeKey();
    // Own-key mode with a stored key lets a recording start without anyone being signed in.
    UserDefaults::standard().setString(QStringLiteral("serviceMode"), QStringLiteral("ownKey"));
    makeDelegate();
    delegate->applicationDidFinishLaunching();
    AudioRecorder& recorder = delegate->dictation().recorder();
    using State = AudioRecorder::State;
    struct Case {
        const char* name;
        EventKind kind;
        std::optional<HotkeyAction> action;
        State before;
        State after;
    };
    // Each row names the state it needs and the state it must leave. The same disengaged event
    // ends a push-to-talk or raw recording but leaves a toggled one running, and escape cancels
    // even when it carries an unrelated action.
    const Case cases[] = {
        { "push-to-talk engaged", EventKind::engaged, HotkeyAction::dictatePushToTalk, State::idle,
            State::recording },
        { "push-to-talk disengaged", EventKind::disengaged, HotkeyAction::dictatePushToTalk,
            State::recording, State::idle },
        { "raw engaged", EventKind::engaged, HotkeyAction::dictateRaw, State::idle,
            State::recording },
        { "raw disengaged", EventKind::disengaged, HotkeyAction::dictateRaw, State::recording,
            State::idle },
        { "toggle engaged starts", EventKind::engaged, HotkeyAction::dictateToggle, State::idle,
            State::recording },
        { "toggle disengaged does nothing", EventKind::disengaged, HotkeyAction::dictateToggle,
            State::recording, State::recording },
        { "cancel disengaged does nothing", EventKind::disengaged, HotkeyAction::cancel,
            State::recording, State::recording },
        { "cancel engaged", EventKind::engaged, HotkeyAction::cancel, State::recording,
            State::idle },
        { "escape cancels whatever its action", EventKind::escape, HotkeyAction::openSettings,
            State::recording, State::idle },
        { "no action does nothing", EventKind::engaged, std::nullopt, State::recording,
            State::recording },
        { "open settings disengaged does nothing", EventKind::disengaged,
            HotkeyAction::openSettings, State::recording, State::recording },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is moved only if the previous row left it elsewhere. After "toggle
        // disengaged" it is still recording, as the next row needs; after "cancel engaged" it is
        // idle, so the escape row starts it again. This goes through the coordinator, so the event
        // under test is the only one handled.
        if (recorder.state() != c.before) {
            if (c.before == State::recording)
                delegate->dictation().start(DictationCoordinator::Mode::polished, true);
            else
                delegate->dictation().cancel();
        }
        ASSERT_EQ(recorder.state(), c.before);
        delegate->handle(HotkeyEvent { c.kind, c.action });
        EXPECT_EQ(recorder.state(), c.after);
    }
    // Handled apart from the table because its effect is a window and not a recorder state. The
    // last row leaves a recording running, so settings open even then.
    delegate->handle(HotkeyEvent { EventKind::engaged, HotkeyAction::openSettings });
    ASSERT_NE(delegate->settings().window(), nullptr);
    EXPECT_TRUE(delegate->settings().window()->isVisible());
}

TEST_F(AppDelegateTest, TheUpdaterWaitsWhileADictationRunsAndTheMenuFollowsTheActivity)
{
    storeKey();
    UserDefaults::standard().setString(QStringLiteral("serviceMode"), QStringLiteral("ownKey"));
    makeDelegate();
    delegate->applicationDidFinishLaunching();
    delegate->dictation().start(DictationCoordinator::Mode::polished, true);
    EXPECT_EQ(delegate->dictationActivity(), Activity::recording);
    // The update is put in place by hand, so no check against the service is needed to reach the
    // install step.
    UpdateFeed feed;
    feed.version = QStringLiteral("9.9");
    feed.build = 999;
    delegate->updater().setState(Updater::State::available(feed));
    delegate->updater().installAvailable();
    // The list must hold an entry before back() is read. The alert takes the place of the install
    // as long as the recording runs.
    ASSERT_FALSE(alerts->shown.isEmpty());
    EXPECT_EQ(alerts->shown.back().title, QStringLiteral("Finish the dictation first."));
    delegate->dictation().cancel();
    EXPECT_EQ(delegate->dictationActivity(), Activity::idle);
}

TEST_F(AppDelegateTest, TheSignInNoticeOpensTheAccountTab)
{
    makeDelegate();
    delegate->applicationDidFinishLaunching();
    // The action is performed directly, without a dictation having to fail first to show the
    // notice.
    delegate->perform(DictationNotice::Action::signIn);
    ASSERT_NE(delegate->settings().window(), nullptr);
    EXPECT_TRUE(delegate->settings().window()->isVisible());
    // A visible window alone would not show where it opened, so the selected tab is checked too.
    EXPECT_EQ(delegate->settings().selection().tab(), SettingsView::Tab::account);
}
