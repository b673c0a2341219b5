#include "Settings/HotkeysTabModel.h"

#include "Hotkeys/HotkeyManager.h"
#include "Hotkeys/SystemShortcuts.h"
#include "Platform/Application/ApplicationActivation.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Power/SystemWake.h"
#include "Preferences/Preferences.h"
#include "Settings/HotkeyRecorder.h"
#include "fakes/FakeDesktopShortcuts.h"
#include "fakes/FakeKeyboardTap.h"
#include "fakes/FakePermissionsBackend.h"
#include "fakes/VirtualClock.h"
#include "support/HotkeyScripts.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::test::keys;
using Trigger = Hotkey::Trigger;
using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;

namespace {

// Repeats the user-visible texts word for word, so a changed wording in the model fails the
// warning tests.
const QString alreadyAssigned = QStringLiteral("Already assigned to another action here.");
const QString desktopUses
    = QStringLiteral("The desktop already uses this shortcut. It will still be assigned.");
const QString swallowedModifier = QStringLiteral(
    "Swallowing a modifier stops it doing its normal job. Usually you want this off.");

Hotkey chord(std::uint16_t key, ModifierSet modifiers)
{
    return Hotkey(key, std::move(modifiers), Trigger::press, true, false);
}

Hotkey modifiersAlone(ModifierSet modifiers, Trigger trigger)
{
    return Hotkey(std::nullopt, std::move(modifiers), trigger, false, true);
}

// The tab's model over a real hotkey manager (its engine on a fake tap) and a recorder that the
// test types into.
class HotkeysTabModelTest : public ::testing::Test {
public:
    HotkeysTabModelTest()
    {
        QFile::remove(UserDefaults::standardFilePath());
        SystemShortcuts::setSource(shortcuts);
        manager = std::make_unique<HotkeyManager>(HotkeyManager::Environment {
            &defaults,
            &clock,
            [this](HotkeyEngine::Handler handler) {
                return std::make_unique<HotkeyEngine>(
                    std::move(handler), tap.factory(), engineClock);
            },
            std::make_unique<ApplicationActivation>(),
            std::make_unique<SystemWake>(),
        });
        manager->start();
        recorder = std::make_unique<HotkeyRecorder>(
            [this](LocalKeyMonitor::Handler given, std::function<void()>) {
                handler = std::move(given);
                return std::make_unique<Token>(handler);
            },
            clock);
        model = std::make_unique<HotkeysTabModel>(*manager, *recorder);
    }

    // The model goes first because it refers to the manager. A test may have released it already,
    // and resetting an empty pointer does nothing. The shortcut source is static, so it is taken
    // back to keep this fixture's fake out of the next test.
    ~HotkeysTabModelTest() override
    {
        model.reset();
        manager.reset();
        SystemShortcuts::setSource(nullptr);
    }

    struct Token : LocalKeyMonitor {
        // Holds a reference to the fixture's slot, which is declared before the recorder and is
        // therefore still there when the recorder drops its token.
        explicit Token(std::optional<LocalKeyMonitor::Handler>& slot)
            : slot(slot)
        {
        }
        ~Token() override { slot.reset(); }
        std::optional<LocalKeyMonitor::Handler>& slot;
    };

    void type(const KeyboardEvent& event)
    {
        // A failed ASSERT leaves just this helper and the test goes on, but the empty handler is
        // not called.
        ASSERT_TRUE(handler) << "nothing records";
        (*handler)(event);
    }

    // The folder must exist before the defaults, which take their file path from it.
    QTemporaryDir folder;
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    // Drives the recorder and the manager. The engine has a clock of its own, so advancing this
    // one to wake a pending hold does not move the engine's time.
    test::VirtualClock clock;
    test::VirtualClock engineClock;
    test::FakeTapControl tap;
    test::ScopedFakePermissions permissions;
    std::shared_ptr<test::FakeDesktopShortcuts> shortcuts
        = std::make_shared<test::FakeDesktopShortcuts>();
    std::unique_ptr<HotkeyManager> manager;
    std::optional<LocalKeyMonitor::Handler> handler;
    std::unique_ptr<HotkeyRecorder> recorder;
    std::unique_ptr<HotkeysTabModel> model;
};

TEST_F(HotkeysTabModelTest, ARecordedHotkeyIsStoredAndMatchingResumes)
{
    model->toggleRecording(HotkeyAction::dictateToggle);
    EXPECT_EQ(model->recordingAction(), HotkeyAction::dictateToggle);
    // Suspended so that the keys being recorded do not trigger the bindings they may already
    // belong to.
    EXPECT_TRUE(manager->isSuspended());
    type(mods(cmdL));
    type(down(keyA, cmdL));
    EXPECT_EQ(model->hotkey(HotkeyAction::dictateToggle), chord(keyA, { commandLeft }));
    EXPECT_FALSE(model->recordingAction());
    EXPECT_FALSE(manager->isSuspended());
    // The recording is over on all levels: the model names no action, the manager matches again
    // and the monitor is released.
    EXPECT_FALSE(handler);
}

TEST_F(HotkeysTabModelTest, EveryOtherEndStoresNothingAndResumes)
{
    // An existing binding makes the check stricter: an ending that cleared it or overwrote it
    // would both be noticed.
    const Hotkey before = chord(f5, {});
    manager->set(before, HotkeyAction::dictatePushToTalk);
    struct Case {
        const char* name;
        // The lambdas reach the fixture through a reference to the base class, which C++ permits
        // for public members but not for protected ones. That is why the fixture's members are
        // public.
        std::function<void(HotkeysTabModelTest&)> end;
    };
    const Case cases[] = {
        { "Escape alone", [](HotkeysTabModelTest& t) { t.type(down(escape)); } },
        { "Stop",
            [](HotkeysTabModelTest& t) {
                t.model->toggleRecording(HotkeyAction::dictatePushToTalk);
            } },
        { "the tab going away", [](HotkeysTabModelTest& t) { t.model->stopRecording(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->toggleRecording(HotkeyAction::dictatePushToTalk);
        // Leaves a modifier cycle open, so the recording is interrupted halfway. The Escape press
        // carries no modifiers and therefore still counts as Escape alone.
        type(mods(optL));
        c.end(*this);
        // Longer than the 0.35 s hold delay, so a capture that survived the ending would have
        // changed the binding by now.
        clock.advanceSeconds(1);
        EXPECT_EQ(model->hotkey(HotkeyAction::dictatePushToTalk), before);
        EXPECT_FALSE(model->recordingAction());
        EXPECT_FALSE(manager->isSuspended());
        EXPECT_FALSE(recorder->isRecording());
    }
}

TEST_F(HotkeysTabModelTest, RecordOnASecondRowMovesTheRecordingThere)
{
    model->toggleRecording(HotkeyAction::dictatePushToTalk);
    // Toggling the row that records stops it; toggling another row moves the recording. The next
    // key must then go to the second row and leave the first unset.
    model->toggleRecording(HotkeyAction::cancel);
    EXPECT_EQ(model->recordingAction(), HotkeyAction::cancel);
    type(down(f5));
    EXPECT_FALSE(model->hotkey(HotkeyAction::dictatePushToTalk));
    EXPECT_EQ(model->hotkey(HotkeyAction::cancel), chord(f5, {}));
}

TEST_F(HotkeysTabModelTest, ClearOnTheRecordingRowRemovesAndTheRecordingGoesOn)
{
    manager->set(chord(f5, {}), HotkeyAction::openSettings);
    model->toggleRecording(HotkeyAction::openSettings);
    // Clearing takes effect on the stored binding at once, while the recorder keeps listening for
    // a replacement.
    model->clear(HotkeyAction::openSettings);
    EXPECT_FALSE(model->hotkey(HotkeyAction::openSettings));
    EXPECT_TRUE(recorder->isRecording());
    type(down(space));
    EXPECT_EQ(model->hotkey(HotkeyAction::openSettings), chord(space, {}));
}

// Escape never reaches the matching as part of a binding, so such a chord could never fire.
TEST_F(HotkeysTabModelTest, AnEscapeChordIsRefusedAloudAndTheRecordingGoesOn)
{
    model->toggleRecording(HotkeyAction::dictateRaw);
    type(mods(cmdL));
    type(down(escape, cmdL));
    EXPECT_FALSE(model->hotkey(HotkeyAction::dictateRaw));
    // The refusal belongs to the row that was recording; another row shows none.
    ASSERT_TRUE(model->refusal(HotkeyAction::dictateRaw));
    EXPECT_FALSE(model->refusal(HotkeyAction::cancel));
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_TRUE(manager->isSuspended());
    // Lets go of Command first, so the next key is recorded bare. Storing it shows that the
    // refused chord left the recorder in working order.
    type(mods(0));
    type(down(keyA));
    EXPECT_EQ(model->hotkey(HotkeyAction::dictateRaw), chord(keyA, {}));
    // The action is idle again after the successful capture, so this toggle starts a recording and
    // does not stop one.
    model->toggleRecording(HotkeyAction::dictateRaw);
    EXPECT_FALSE(model->refusal(HotkeyAction::dictateRaw)) << "a new recording clears it";
}

TEST_F(HotkeysTabModelTest, WarningsFollowTheBindings)
{
    // The row with the A key and the right Command key has to match this entry.
    shortcuts->shortcuts = { { keyA, 0x100000 } };
    struct Case {
        const char* name;
        Hotkey hotkey;
        std::optional<Hotkey> other;
        QStringList warnings;
    };
    // Swallowing is warned about for a modifier on its own and not for a chord: Option with Space
    // is swallowed too, yet gives no warning.
    const Case cases[] = {
        { "a plain chord", chord(f5, {}), {}, {} },
        { "the same chord on another action", chord(f5, {}), chord(f5, {}), { alreadyAssigned } },
        { "a desktop shortcut, sides ignored", chord(keyA, { { Kind::command, Side::right } }), {},
            { desktopUses } },
        { "a swallowed modifier",
            Hotkey(std::nullopt, { optionLeft }, Trigger::holdModifier, true, true), {},
            { swallowedModifier } },
        { "a swallowed chord is no warning", chord(space, { optionLeft }), {}, {} },
        { "a modifier binding let through", modifiersAlone({ optionLeft }, Trigger::doubleTap), {},
            {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->set(c.hotkey, HotkeyAction::dictatePushToTalk);
        // Setting an empty value removes the binding, so the duplicate from one row does not leak
        // into the next.
        manager->set(c.other, HotkeyAction::dictateToggle);
        EXPECT_EQ(model->warnings(HotkeyAction::dictatePushToTalk, c.hotkey), c.warnings);
        // A duplicate is a conflict for both actions, so the other side must carry the same
        // warning.
        if (c.other) {
            EXPECT_EQ(model->warnings(HotkeyAction::dictateToggle, *c.other), c.warnings);
        }
    }
}

TEST_F(HotkeysTabModelTest, OptionsCopyTheBindingWithOneFieldChanged)
{
    // Starts as a hold that is let through and tells sides apart. Double tap goes on, swallowing
    // goes on, sides go off and double tap goes off again, which leaves a swallowed hold that
    // ignores sides. A setter that rebuilt the binding from default values would lose one of the
    // earlier changes.
    manager->set(modifiersAlone({ optionLeft }, Trigger::holdModifier), HotkeyAction::cancel);
    model->setDoubleTap(HotkeyAction::cancel, true);
    EXPECT_EQ(
        model->hotkey(HotkeyAction::cancel), modifiersAlone({ optionLeft }, Trigger::doubleTap));
    model->setInterceptsEvent(HotkeyAction::cancel, true);
    model->setDistinguishesSides(HotkeyAction::cancel, false);
    model->setDoubleTap(HotkeyAction::cancel, false);
    EXPECT_EQ(model->hotkey(HotkeyAction::cancel),
        Hotkey(std::nullopt, { optionLeft }, Trigger::holdModifier, true, false));
    // A fresh store over the same file-backed defaults sees what was saved, and not merely what
    // the manager holds in memory.
    EXPECT_EQ(
        HotkeyStore(defaults).hotkey(HotkeyAction::cancel), model->hotkey(HotkeyAction::cancel))
        << "not saved";
    // With nothing bound there is nothing to copy, so the setter must leave the action unset.
    model->setInterceptsEvent(HotkeyAction::dictateRaw, true);
    EXPECT_FALSE(model->hotkey(HotkeyAction::dictateRaw)) << "an option made a binding";
}

TEST_F(HotkeysTabModelTest, SidesAreOfferedOnlyForSidedModifiers)
{
    struct Case {
        Hotkey hotkey;
        bool sided;
    };
    // The answer depends on the modifiers and not on the flag: Command with A is sided although
    // chord() ignores sides. One sided modifier is enough, as Right Option with fn shows, while fn
    // or Caps Lock alone has no sides to offer.
    const Case cases[] = {
        { chord(keyA, {}), false },
        { modifiersAlone({ { Kind::fn, Side::only } }, Trigger::holdModifier), false },
        { modifiersAlone({ { Kind::capsLock, Side::only } }, Trigger::doubleTap), false },
        { chord(keyA, { commandLeft }), true },
        { modifiersAlone({ optionRight, { Kind::fn, Side::only } }, Trigger::holdModifier), true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(HotkeysTabModel::hasSidedModifier(c.hotkey), c.sided)
            << c.hotkey.displayCaps().join(u' ').toStdString();
}

TEST_F(HotkeysTabModelTest, TheBannerAndTheRawDetail)
{
    // The model is asked again right after the fake changes, so it has to look at the current
    // permission and not at one remembered from its construction.
    permissions->accessibilityTrusted = true;
    EXPECT_FALSE(model->blockingProblem());
    permissions->accessibilityTrusted = false;
    EXPECT_EQ(
        model->blockingProblem(), QStringLiteral("Without Accessibility the hotkeys do not fire."));

    // This preference changes the description of the raw action: off gives the special text, on
    // gives the action's own.
    Preferences::setPolishEnabled(false);
    EXPECT_EQ(model->detail(HotkeyAction::dictateRaw),
        QStringLiteral("While clean-up is off, works like an ordinary dictation."));
    Preferences::setPolishEnabled(true);
    EXPECT_EQ(
        model->detail(HotkeyAction::dictateRaw), HotkeyAction(HotkeyAction::dictateRaw).detail());
    EXPECT_EQ(model->detail(HotkeyAction::cancel), HotkeyAction(HotkeyAction::cancel).detail());
}

TEST_F(HotkeysTabModelTest, TheEngineStartupErrorComesFirst)
{
    // The fixture's manager has already started, so the refusal hits just the second one built
    // here.
    tap.refuseCreation = true;
    HotkeyManager failing(HotkeyManager::Environment {
        &defaults,
        &clock,
        [this](HotkeyEngine::Handler handler) {
            return std::make_unique<HotkeyEngine>(std::move(handler), tap.factory(), engineClock);
        },
        std::make_unique<ApplicationActivation>(),
        std::make_unique<SystemWake>(),
    });
    HotkeysTabModel failingModel(failing, *recorder);
    int changes = 0;
    // Connected before start(), because the failure is announced during that call.
    QObject::connect(&failingModel, &HotkeysTabModel::blockingProblemChanged, [&] { ++changes; });
    // With Accessibility granted, its own message cannot be the problem reported, which leaves the
    // startup error.
    permissions->accessibilityTrusted = true;
    failing.start();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(failingModel.blockingProblem(), failing.startupError());
    // Two empty values would also compare equal above, so this makes sure that there is an error
    // at all.
    EXPECT_TRUE(failingModel.blockingProblem());
}

TEST_F(HotkeysTabModelTest, ReleasingTheModelWhileRecordingStoresNothingAndResumes)
{
    model->toggleRecording(HotkeyAction::dictatePushToTalk);
    // The recorder and the manager outlive the model, so its destructor has to stop the one and
    // resume the other; otherwise the hotkeys would stay suspended.
    model.reset();
    EXPECT_FALSE(manager->isSuspended());
    EXPECT_FALSE(recorder->isRecording());
}

} // namespace
