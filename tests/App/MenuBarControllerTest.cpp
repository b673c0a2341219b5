#include "App/MenuBarController.h"

#include "Dictation/TranscriptHistory.h"
#include "fakes/CapturingLogSink.h"
#include "fakes/FakeTrayIcon.h"
#include "fakes/FixedColorScheme.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quendle;
using quendle::test::FakeTrayIcon;
using Activity = MenuBarController::Activity;
using IconState = MenuBarIcon::State;

namespace {
// Makes a hands-free reading at the given number of elapsed seconds. The 600 is the limit in
// seconds, which the menu shows as "stops at 10:00".
HandsFree status(double elapsed)
{
    return HandsFree(std::nullopt, elapsed, 0, 600, 120);
}

// The account and permissions as the menu reads them, set by each test.
struct World {
    bool granted = true;
    bool serviceMode = false;
    bool signedIn = false;
    std::optional<QDateTime> onDeviceUntil;
    std::optional<DictationNotice::MenuLine> statusLine;
    int refreshes = 0;
    std::optional<QDateTime> noticeShownFor;

    // The lambdas hold a pointer to this struct and read its fields at the time of the call, so a
    // test can change a field after the controller is built. The struct must therefore stay in
    // place and outlive the controller; as a fixture member it does, because the controllers are
    // locals of the test bodies.
    MenuBarController::Services services()
    {
        MenuBarController::Services s;
        s.permissionsGranted = [this] { return granted; };
        s.isServiceMode = [this] { return serviceMode; };
        s.isSignedIn = [this] { return signedIn; };
        s.onDeviceUntil = [this] { return onDeviceUntil; };
        s.statusMenuLine = [this] { return statusLine; };
        s.refreshAccount = [this] { ++refreshes; };
        s.showOfflineNotice = [this](const QDateTime& until) { noticeShownFor = until; };
        return s;
    }
};

class MenuBarControllerTest : public ::testing::Test {
protected:
    // Builds the controller under test. Availability is set on the fake before it is handed over,
    // because the controller already reports on the tray while it is being constructed.
    std::unique_ptr<MenuBarController> make(bool trayAvailable = true)
    {
        auto fake = std::make_unique<FakeTrayIcon>();
        fake->available = trayAvailable;
        // The controller takes ownership of the fake below, so this plain pointer is valid only as
        // long as that controller lives. Another call to make points it at the new fake.
        tray = fake.get();
        return std::make_unique<MenuBarController>(
            history, [this] { ++primary; }, [this] { ++settings; }, [this] { ++quits; },
            std::move(fake), world.services());
    }
    // Emits the signal that QMenu sends before it appears, so the controller refreshes its rows
    // without a popup on the screen.
    static void open(MenuBarController& menu) { Q_EMIT menu.menu()->aboutToShow(); }

    World world;
    // Recording here does not by itself rebuild the submenu: a test calls historyChanged or opens
    // the menu to see new rows.
    TranscriptHistory history;
    FakeTrayIcon* tray = nullptr;
    int primary = 0;
    int settings = 0;
    int quits = 0;
};
} // namespace

TEST_F(MenuBarControllerTest, BuildsTheMenuInItsOrderWithTheRowsThatStartHidden)
{
    auto controller = make();
    ASSERT_EQ(tray->menu, controller->menu());
    const auto items = controller->menu()->actions();
    // The count includes rows that are not compared by name below, such as 1 and 3, so a row added
    // to the menu shifts every later index in this test.
    ASSERT_EQ(items.size(), 13);
    EXPECT_EQ(items[0], controller->accountLine());
    EXPECT_EQ(items[2], controller->handsFreeLine());
    EXPECT_EQ(items[4]->text(), QStringLiteral("Start Recording"));
    EXPECT_EQ(items[5]->text(), QStringLiteral("Cancel Recording"));
    EXPECT_EQ(items[7]->text(), QStringLiteral("Recent Dictations"));
    EXPECT_EQ(items[9]->text(), QStringLiteral("Check for Updates…"));
    EXPECT_EQ(items[10]->text(), QStringLiteral("Settings…"));
    EXPECT_EQ(items[12]->text(), QStringLiteral("Quit Quendle"));
    EXPECT_EQ(items[12]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // With the default world there is no service mode and no recording, so the account rows (0 and
    // 1), the hands-free rows (2 and 3) and Cancel Recording (5) have nothing to show.
    for (int hidden : { 0, 1, 2, 3, 5 })
        EXPECT_FALSE(items[hidden]->isVisible()) << hidden;
    EXPECT_FALSE(controller->handsFreeLine()->isEnabled());
    controller->actionItem()->trigger();
    controller->settingsItem()->trigger();
    controller->quitItem()->trigger();
    EXPECT_EQ(primary, 1);
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(tray->toolTip, QStringLiteral("Quendle"));
}

TEST_F(MenuBarControllerTest, IconFollowsItsPriorities)
{
    // Read from the top, the rows give the order of precedence: recording beats missing
    // permissions, missing permissions beat offline, and offline needs both an on-device date and
    // service mode. The fifth row has the date without service mode and so stays idle.
    // Transcribing has no icon of its own.
    const struct {
        Activity activity;
        bool granted;
        bool onDevice;
        bool serviceMode;
        IconState expected;
    } cases[] = {
        { Activity::recording, false, true, true, IconState::recording },
        { Activity::transcribing, false, false, false, IconState::needsAttention },
        { Activity::idle, false, true, true, IconState::needsAttention },
        { Activity::idle, true, true, true, IconState::offline },
        { Activity::idle, true, true, false, IconState::idle },
        { Activity::transcribing, true, false, true, IconState::idle },
    };
    auto controller = make();
    for (const auto& c : cases) {
        world.granted = c.granted;
        world.serviceMode = c.serviceMode;
        world.onDeviceUntil
            = c.onDevice ? std::optional(QDateTime::currentDateTimeUtc()) : std::nullopt;
        // The world is changed first, so that the icon state read after this call reflects the new
        // permissions and account as well as the activity.
        controller->setActivity(c.activity);
        EXPECT_EQ(controller->iconState(), c.expected)
            << int(c.activity) << c.granted << c.onDevice;
    }
    // The same look is not pushed twice.
    const auto pushes = tray->iconPushes;
    // The last case left the activity at transcribing with an idle icon. Neither call changes
    // that, so the push count must stand still.
    controller->refreshReadiness();
    controller->setActivity(Activity::transcribing);
    EXPECT_EQ(tray->iconPushes, pushes);
}

TEST_F(MenuBarControllerTest, ANewColourSchemeRedrawsTheIconInItsInk)
{
    // Declared before the controller, so the first icon is already drawn for the light scheme and
    // the scheme object outlives the controller.
    quendle::test::ScopedColorScheme scheme(false);
    auto controller = make();
    const auto pushes = tray->iconPushes;
    const auto inkAt = [&] {
        const auto image = tray->icon.pixmap(QSize(22, 22)).toImage();
        // The cursor bar of the mark, in the padded square.
        return image.pixelColor(15, 14);
    };
    // Lightness runs from 0 to 255: the ink must be dark on a light scheme and light on a dark
    // one. The wide gap between 80 and 180 leaves room for smoothed edges.
    EXPECT_LT(inkAt().lightness(), 80);
    scheme.setDark(true);
    EXPECT_EQ(tray->iconPushes, pushes + 1);
    EXPECT_GT(inkAt().lightness(), 180);
}

TEST_F(MenuBarControllerTest, ActionItemFollowsTheActivity)
{
    auto controller = make();
    const struct {
        Activity activity;
        const char* title;
    } cases[] = { { Activity::recording, "Stop Recording" },
        { Activity::transcribing, "Cancel Transcription" }, { Activity::idle, "Start Recording" } };
    for (const auto& c : cases) {
        controller->setActivity(c.activity);
        EXPECT_EQ(controller->actionItem()->text(), QString::fromUtf8(c.title));
    }
}

TEST_F(MenuBarControllerTest, UpdateItemFollowsTheUpdaterState)
{
    auto controller = make();
    int installs = 0;
    int checks = 0;
    controller->onInstallUpdate = [&] { ++installs; };
    controller->onCheckForUpdates = [&] { ++checks; };
    const UpdateFeed feed { QStringLiteral("2.4.1"), 241,
        QUrl(QStringLiteral("https://quendle.app/download/q.zip")), QString(), std::nullopt };
    // The feed's host writes the version: an ampersand in it is shown, never an accelerator.
    UpdateFeed marked = feed;
    marked.version = QStringLiteral("<b>2 & up</b>");
    const struct {
        Updater::State state;
        const char* title;
        bool enabled;
    } cases[] = {
        { Updater::State::checking(), "Checking for Updates…", false },
        { Updater::State::available(feed), "Install Update 2.4.1", true },
        { Updater::State::available(marked), "Install Update <b>2 && up</b>", true },
        { Updater::State::installing(), "Installing Update…", false },
        { Updater::State::idle(), "Check for Updates…", true },
    };
    for (const auto& c : cases) {
        controller->setUpdateState(c.state);
        EXPECT_EQ(controller->updateItem()->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(controller->updateItem()->isEnabled(), c.enabled);
    }
    controller->updateItem()->trigger();
    controller->setUpdateState(Updater::State::available(feed));
    controller->updateItem()->trigger();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(installs, 1);
}

TEST_F(MenuBarControllerTest, HandsFreeShowsItsRowsAndTheClockInTheTooltip)
{
    world.serviceMode = true;
    auto controller = make();
    open(*controller);
    // The account line has to be visible first, or its disappearance during hands-free below would
    // prove nothing.
    ASSERT_TRUE(controller->accountLine()->isVisible());
    int cancels = 0;
    controller->onCancel = [&] { ++cancels; };
    controller->setActivity(Activity::recording);

    // 75 seconds are shown as 1:15, in the menu row and in the tooltip alike.
    controller->setHandsFree(status(75));
    EXPECT_TRUE(controller->handsFreeLine()->isVisible());
    EXPECT_TRUE(controller->handsFreeSeparator()->isVisible());
    EXPECT_TRUE(controller->cancelItem()->isVisible());
    EXPECT_FALSE(controller->accountLine()->isVisible());
    EXPECT_EQ(controller->handsFreeLine()->text(), QStringLiteral("Hands-free recording · 1:15"));
    EXPECT_TRUE(controller->handsFreeLine()->icon().isNull());
    EXPECT_EQ(controller->actionItem()->text(), QStringLiteral("Stop and Insert"));
    EXPECT_EQ(tray->toolTip, QStringLiteral("Quendle 1:15"));
    controller->cancelItem()->trigger();
    EXPECT_EQ(cancels, 1);

    // Opening the menu during hands-free keeps the account line hidden.
    open(*controller);
    EXPECT_FALSE(controller->accountLine()->isVisible());

    // Twenty-five updates within one second change nothing the tray or the menu shows twice.
    const auto tooltips = tray->toolTips.size();
    QSignalSpy lineChanges(controller->handsFreeLine(), &QAction::changed);
    // The readings run from 75.04 to 76.0 seconds, so the clock moves from 1:15 to 1:16 just once.
    // That allows one more tooltip and one change of the row, however many readings arrive.
    for (int tick = 1; tick <= 25; ++tick)
        controller->setHandsFree(status(75.5 + tick * 0.04 - 0.5));
    EXPECT_EQ(tray->toolTips.size(), tooltips + 1);
    EXPECT_EQ(lineChanges.count(), 1);

    // At 551 of 600 seconds, 49 remain, so the row changes from the running clock to the warning
    // and gains an icon.
    controller->setHandsFree(status(551));
    EXPECT_EQ(
        controller->handsFreeLine()->text(), QStringLiteral("One minute left · stops at 10:00"));
    EXPECT_FALSE(controller->handsFreeLine()->icon().isNull());

    // Hands-free ends while the activity is still recording, so the action returns to "Stop
    // Recording" and not to "Start Recording".
    controller->setHandsFree(std::nullopt);
    EXPECT_FALSE(controller->handsFreeLine()->isVisible());
    EXPECT_FALSE(controller->cancelItem()->isVisible());
    EXPECT_EQ(controller->actionItem()->text(), QStringLiteral("Stop Recording"));
    EXPECT_EQ(tray->toolTip, QStringLiteral("Quendle"));
}

TEST_F(MenuBarControllerTest, AccountLineByModeAndSignIn)
{
    int accountOpens = 0;
    auto controller = make();
    controller->onOpenAccount = [&] { ++accountOpens; };

    open(*controller);
    EXPECT_FALSE(controller->accountLine()->isVisible());
    EXPECT_FALSE(controller->accountSeparator()->isVisible());
    // Without service mode there is no account to show, so opening the menu must not ask for a
    // refresh.
    EXPECT_EQ(world.refreshes, 0);

    world.serviceMode = true;
    open(*controller);
    EXPECT_TRUE(controller->accountLine()->isVisible());
    EXPECT_TRUE(controller->accountSeparator()->isVisible());
    EXPECT_EQ(controller->accountLine()->text(), QStringLiteral("Sign in to start dictating"));
    EXPECT_FALSE(controller->accountLine()->icon().isNull());
    EXPECT_EQ(world.refreshes, 1);
    controller->accountLine()->trigger();
    EXPECT_EQ(accountOpens, 1);

    world.signedIn = true;
    // This instant falls on 17 March 2030 in UTC. The row's text comes whole from the status line;
    // the date itself is what a click passes on to the notice.
    world.onDeviceUntil = QDateTime::fromSecsSinceEpoch(1'900'000'000, QTimeZone::utc());
    world.statusLine
        = DictationNotice::MenuLine { QStringLiteral("Offline mode until 17 March · Learn more…"),
              false };
    open(*controller);
    EXPECT_EQ(controller->accountLine()->text(),
        QStringLiteral("Offline mode until 17 March · Learn more…"));
    EXPECT_TRUE(controller->accountLine()->icon().isNull());
    controller->accountLine()->trigger();
    EXPECT_EQ(world.noticeShownFor, world.onDeviceUntil);
    // The same row led to the account while signed out. With a status line it opens the notice
    // instead, so this count stays at 1.
    EXPECT_EQ(accountOpens, 1);

    // Signed in and with no status line, the row has nothing to say and disappears, even in
    // service mode.
    world.statusLine.reset();
    open(*controller);
    EXPECT_FALSE(controller->accountLine()->isVisible());
}

TEST_F(MenuBarControllerTest, RecentDictationsAreOneLineLabelsWithTheirFullText)
{
    auto controller = make();
    // An empty history gives one disabled placeholder row, so the submenu is never blank.
    auto items = controller->recentMenu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Nothing dictated yet"));
    EXPECT_FALSE(items[0]->isEnabled());

    const auto sixty
        = QStringLiteral("The quick brown fox jumps over the lazy  dog again and again!");
    history.record(sixty);
    history.record(QStringLiteral("First line\nsecond line"));
    history.record(QStringLiteral("Tom & Jerry"));
    controller->historyChanged();
    // QMenu returns its actions as a list by value, so the earlier copy would not show the rebuilt
    // rows. The newest dictation comes first.
    items = controller->recentMenu()->actions();
    ASSERT_EQ(items.size(), 3);
    // The ampersand is shown, not taken as an accelerator mark.
    EXPECT_EQ(items[0]->text(), QStringLiteral("Tom && Jerry"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("First line second line"));
    // The text has 61 characters against the 45 passed to menuLabel, so the label ends in an
    // ellipsis while the tooltip keeps the full text, double space included.
    EXPECT_EQ(items[2]->text(),
        TranscriptHistory::menuLabel(sixty, 45).replace(u'&', QStringLiteral("&&")));
    EXPECT_TRUE(items[2]->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(items[2]->toolTip(), sixty);
    EXPECT_EQ(items[1]->toolTip(), QStringLiteral("First line\nsecond line"));
}

TEST_F(MenuBarControllerTest, CopyingTakesTheTextOfTheEntryThatWasClicked)
{
    auto controller = make();
    history.record(QStringLiteral("older"));
    history.record(QStringLiteral("newer"));
    open(*controller);
    auto* newest = controller->recentMenu()->actions().first();
    // A dictation finishes while the menu is open: the first row now means another entry.
    history.record(QStringLiteral("newest of all"));
    // The row keeps the text it was built with. Looking the entry up by its position at the time
    // of the click would copy "newest of all" instead.
    newest->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("newer"));
}

TEST_F(MenuBarControllerTest, LogsWhetherTheDesktopHasATray)
{
    {
        // Capture starts before the controller is built because the message is written during
        // construction. The inner scope ends this capture and its controller before the second
        // pair begins.
        quendle::test::ScopedLogCapture logs;
        auto controller = make(true);
        EXPECT_TRUE(logs->contains(
            QStringLiteral("status item created, hasImage=true visible=true"), LogLevel::Default));
    }
    quendle::test::ScopedLogCapture logs;
    auto controller = make(false);
    EXPECT_TRUE(logs->contains(
        QStringLiteral("status item has no button - nothing will appear in the menu bar"),
        LogLevel::Error));
    // Without a tray the menu still works for whoever opens it.
    controller->setActivity(Activity::recording);
    EXPECT_EQ(controller->actionItem()->text(), QStringLiteral("Stop Recording"));
    // The icon is kept all the same, for a panel that starts after the program.
    EXPECT_EQ(controller->iconState(), MenuBarIcon::State::recording);
    EXPECT_FALSE(tray->icon.isNull());
}
