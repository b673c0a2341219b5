#include "Settings/GeneralTabModel.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/LoginItem/LoginItem.h"
#include "Preferences/Preferences.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

// A login item whose answers the test sets.
class ScriptedLoginItem final : public LoginItem {
public:
    // Registering doesn't change this by itself. The test sets it separately, so an attempt can
    // succeed while the desktop still reports the item as not enabled.
    Status status() const override { return statusAfter; }
    void registerItem() override
    {
        ++registrations;
        if (failure)
            throw Failure(*failure);
    }
    void unregister() override
    {
        ++unregistrations;
        if (failure)
            throw Failure(*failure);
    }

    Status statusAfter = Status::notRegistered;
    // While it holds a text, registering and unregistering both throw with it; empty means they
    // succeed.
    std::optional<QString> failure;
    int registrations = 0;
    int unregistrations = 0;
};

class GeneralTabModelTest : public ::testing::Test {
protected:
    // Deleting the file beforehand as well covers one left by a run that ended before its
    // TearDown.
    void SetUp() override { QFile::remove(UserDefaults::standardFilePath()); }
    void TearDown() override { QFile::remove(UserDefaults::standardFilePath()); }

    static UserDefaults& defaults() { return UserDefaults::standard(); }
    std::shared_ptr<ScriptedLoginItem> loginItem = std::make_shared<ScriptedLoginItem>();
};

TEST_F(GeneralTabModelTest, LoadWritesBackWhatItReadWithItsFallbacks)
{
    // store prepares the defaults; the other members are what the model must then show and write
    // back.
    struct Case {
        const char* name;
        std::function<void()> store;
        HUDPosition position;
        bool sounds;
        double window;
    };
    // A window of 0 or below falls back to 0.3, while 2.0 is kept because there is no upper limit.
    // A position that isn't known becomes aboveDock.
    const Case cases[] = {
        { "nothing stored", [] {}, HUDPosition::aboveDock, true, 0.3 },
        { "a window of 0", [] { defaults().setDouble(QStringLiteral("doubleTapWindow"), 0); },
            HUDPosition::aboveDock, true, 0.3 },
        { "a window of -1", [] { defaults().setDouble(QStringLiteral("doubleTapWindow"), -1); },
            HUDPosition::aboveDock, true, 0.3 },
        { "a window of 2.0 is not clamped",
            [] { defaults().setDouble(QStringLiteral("doubleTapWindow"), 2.0); },
            HUDPosition::aboveDock, true, 2.0 },
        { "an unknown position",
            [] { defaults().setString(QStringLiteral("hudPosition"), QStringLiteral("left")); },
            HUDPosition::aboveDock, true, 0.3 },
        { "stored values",
            [] {
                defaults().setString(QStringLiteral("hudPosition"), QStringLiteral("off"));
                defaults().setBool(QStringLiteral("playSounds"), false);
                defaults().setDouble(QStringLiteral("doubleTapWindow"), 0.5);
            },
            HUDPosition::off, false, 0.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The load() of the previous case has written all the settings, so without this a case
        // would start from those instead of its own.
        QFile::remove(UserDefaults::standardFilePath());
        c.store();
        GeneralTabModel model(loginItem);
        // Checked before load(): the constructor alone must already apply the fallbacks.
        EXPECT_EQ(model.hudPosition(), c.position);
        EXPECT_EQ(model.playsSounds(), c.sounds);
        EXPECT_DOUBLE_EQ(model.doubleTapWindow(), c.window);
        int reloads = 0;
        // The callback looks into the store itself, which fixes the order: whoever reloads the
        // hotkey must find the new window there. The -9 is a value no case expects, so a missing
        // key fails.
        model.onHotkeySettingChanged = [&] {
            ++reloads;
            EXPECT_DOUBLE_EQ(
                defaults().number(QStringLiteral("doubleTapWindow")).value_or(-9), c.window)
                << "the reload came before the window was stored";
        };
        model.load();
        EXPECT_EQ(reloads, 1);
        // The fallback replaces what was stored: after the case with "left" the file holds the raw
        // value of aboveDock.
        EXPECT_EQ(defaults().string(QStringLiteral("hudPosition")), c.position.rawValue());
        EXPECT_EQ(defaults().boolean(QStringLiteral("playSounds")), c.sounds);
        EXPECT_DOUBLE_EQ(
            defaults().number(QStringLiteral("doubleTapWindow")).value_or(-9), c.window);
        // No case stores languages, so their presence shows that load() writes this setting too.
        EXPECT_TRUE(defaults().data(QStringLiteral("spokenLanguages")).has_value());
    }
}

// Before the tab sets its callback, load() still writes every preference back; it neither
// calls the empty callback nor changes the login item it reads.
TEST_F(GeneralTabModelTest, ConstructionWritesNothingAndLoadWithoutCallbackCallsNothing)
{
    GeneralTabModel model(loginItem);
    EXPECT_FALSE(QFile::exists(UserDefaults::standardFilePath())) << "construction wrote";
    EXPECT_FALSE(model.launchesAtLogin()) << "the login item is read by load() alone";
    loginItem->statusAfter = LoginItem::Status::enabled;
    EXPECT_NO_THROW(model.load());
    EXPECT_TRUE(model.launchesAtLogin());
    EXPECT_EQ(loginItem->registrations + loginItem->unregistrations, 0);
    EXPECT_EQ(defaults().string(QStringLiteral("hudPosition")), QStringLiteral("aboveDock"));
    EXPECT_EQ(defaults().boolean(QStringLiteral("playSounds")), true);
    EXPECT_DOUBLE_EQ(defaults().number(QStringLiteral("doubleTapWindow")).value_or(-9), 0.3);
    EXPECT_TRUE(defaults().data(QStringLiteral("spokenLanguages")).has_value());
}

TEST_F(GeneralTabModelTest, EveryAssignmentWritesButOnlyChangesNotify)
{
    GeneralTabModel model(loginItem);
    QSignalSpy sounds(&model, &GeneralTabModel::playsSoundsChanged);
    QSignalSpy position(&model, &GeneralTabModel::hudPositionChanged);
    QSignalSpy window(&model, &GeneralTabModel::doubleTapWindowChanged);
    int reloads = 0;
    model.onHotkeySettingChanged = [&] { ++reloads; };

    // true is already the fallback, so the value doesn't change and no signal comes, yet the key
    // must now be in the store.
    model.setPlaysSounds(true);
    EXPECT_EQ(defaults().boolean(QStringLiteral("playSounds")), true);
    EXPECT_EQ(sounds.count(), 0);
    model.setPlaysSounds(false);
    EXPECT_EQ(sounds.count(), 1);

    model.setHudPosition(HUDPosition::atCursor);
    EXPECT_EQ(defaults().string(QStringLiteral("hudPosition")), QStringLiteral("atCursor"));
    EXPECT_EQ(position.count(), 1);

    // From 0.3 the steps go to 0.4, stay at 0.4 and go to 0.45: three assignments and three
    // reloads, but two changes and so two signals.
    for (const double step : { 0.4, 0.4, 0.45 })
        model.setDoubleTapWindow(step);
    EXPECT_EQ(reloads, 3) << "every step of a drag reloads";
    EXPECT_EQ(window.count(), 2);
    EXPECT_DOUBLE_EQ(Preferences::doubleTapWindow(), 0.45);

    SpokenLanguages picked = SpokenLanguages::make(false, { QStringLiteral("de") });
    model.setSpokenLanguages(picked);
    EXPECT_EQ(Preferences::spokenLanguages(), picked);
}

TEST_F(GeneralTabModelTest, TheLoginSwitchShowsWhatTheDesktopReportsAfterTheAttempt)
{
    struct Case {
        const char* name;
        bool on;
        std::optional<QString> failure;
        LoginItem::Status after;
        bool shown;
        std::optional<QString> error;
    };
    // The switch follows the reported status and not the request: on=true with notRegistered shows
    // off, and a failed removal with enabled shows on together with the error text.
    const Case cases[] = {
        { "registered", true, {}, LoginItem::Status::enabled, true, {} },
        { "registered but not enabled", true, {}, LoginItem::Status::notRegistered, false, {} },
        { "unregistered", false, {}, LoginItem::Status::notRegistered, false, {} },
        { "unregistering fails", false, QStringLiteral("Could not remove it."),
            LoginItem::Status::enabled, true, QStringLiteral("Could not remove it.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, so that no error is carried over; the login item is shared
        // and gets both its fields set anew.
        GeneralTabModel model(loginItem);
        loginItem->failure = c.failure;
        loginItem->statusAfter = c.after;
        model.setLaunchAtLogin(c.on);
        EXPECT_EQ(model.launchesAtLogin(), c.shown);
        EXPECT_EQ(model.launchAtLoginError(), c.error);
    }
}

TEST_F(GeneralTabModelTest, AnErrorStaysThroughLoadUntilAChangeSucceeds)
{
    GeneralTabModel model(loginItem);
    loginItem->failure = QStringLiteral("No.");
    model.setLaunchAtLogin(true);
    // Loading reads the status again but is no new attempt, so the message from the failed one
    // must survive it.
    model.load();
    EXPECT_EQ(model.launchAtLoginError(), QStringLiteral("No."));
    loginItem->failure.reset();
    model.setLaunchAtLogin(true);
    EXPECT_FALSE(model.launchAtLoginError());
}

} // namespace
