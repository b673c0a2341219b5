#include "Settings/HotkeyRecorder.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Preferences/Preferences.h"
#include "fakes/VirtualClock.h"
#include "support/HotkeyScripts.h"

#include <QFile>
#include <gtest/gtest.h>
#include <variant>

using namespace quendle;
using namespace quendle::test::keys;
using Trigger = Hotkey::Trigger;
using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;

namespace {

const ModifierKey shiftLeft { Kind::shift, Side::left };
const ModifierKey capsLock { Kind::capsLock, Side::only };
constexpr std::uint16_t keyK = 40;

// The recorder with a monitor that the test feeds: what a person types in the settings window.
class HotkeyRecorderTest : public ::testing::Test {
protected:
    // The stored window is removed first, so recordings use the default of 0.3 s unless a test
    // stores another.
    HotkeyRecorderTest()
    {
        QFile::remove(UserDefaults::standardFilePath());
        recorder.onCapture = [this](const Hotkey& hotkey) {
            // Recording must be over by the time the callback runs, since a callback may call
            // begin() itself and that call does nothing while a recording is active.
            EXPECT_FALSE(recorder.isRecording()) << "reported before the recording ended";
            captures.push_back({ hotkey, toSeconds(clock.monotonicNow()) });
        };
        recorder.onCancel = [this] {
            EXPECT_FALSE(recorder.isRecording());
            ++cancels;
        };
    }

    // Three answers: true when the recorder consumed the event, false when it let it through to
    // the window, and nullopt when no monitor is installed.
    std::optional<bool> feed(const KeyboardEvent& event)
    {
        if (!handler)
            return std::nullopt;
        return (*handler)(event);
    }

    struct Capture {
        Hotkey hotkey;
        double at;
    };

    test::VirtualClock clock;
    std::optional<LocalKeyMonitor::Handler> handler;
    std::function<void()> keyboardLeft;
    int monitorsMade = 0;
    HotkeyRecorder recorder { [this](LocalKeyMonitor::Handler given, std::function<void()> left) {
                                 ++monitorsMade;
                                 handler = std::move(given);
                                 keyboardLeft = std::move(left);
                                 struct Token : LocalKeyMonitor {
                                     std::optional<LocalKeyMonitor::Handler>* slot;
                                     ~Token() override { slot->reset(); }
                                 };
                                 auto token = std::make_unique<Token>();
                                 token->slot = &handler;
                                 return token;
                             },
        clock };
    std::vector<Capture> captures;
    int cancels = 0;
};

// A key press as the recorder reports it: swallowed, with left and right modifiers treated alike.
// Compare modifiersAlone(), where both flags are the other way round.
Hotkey chord(std::uint16_t key, ModifierSet modifiers)
{
    return Hotkey(key, std::move(modifiers), Trigger::press, true, false);
}

Hotkey modifiersAlone(ModifierSet modifiers, Trigger trigger)
{
    return Hotkey(std::nullopt, std::move(modifiers), trigger, false, true);
}

// One step of what the person does: wait a number of seconds, or press or let go of keys.
using Step = std::variant<double, KeyboardEvent>;

TEST_F(HotkeyRecorderTest, TurnsWhatIsTypedIntoOneHotkeyOnTheClock)
{
    struct Case {
        const char* name;
        std::optional<double> storedWindow;
        std::vector<Step> steps;
        std::optional<Hotkey> expected;
        double capturedAt;
    };
    const Case cases[] = {
        { "a chord: the modifiers held at the key's press, swallowed, sides ignored", {},
            { mods(cmdL), mods(cmdL | shiftL), down(keyK, cmdL | shiftL) },
            chord(keyK, { commandLeft, shiftLeft }), 0 },
        { "a bare key, whatever the key", {}, { down(keyA) }, chord(keyA, {}), 0 },
        { "Escape with a modifier is recorded like any key", {}, { mods(cmdL), down(escape, cmdL) },
            chord(escape, { commandLeft }), 0 },
        { "one tap: held after the window plus 0.05 s", {}, { mods(optL), mods(0), 0.349 },
            std::nullopt, 0 },
        { "one tap, then the full delay", {}, { mods(optL), mods(0), 0.351 },
            modifiersAlone({ optionLeft }, Trigger::holdModifier), 0.35 },
        { "a double tap 0.2 s apart", {}, { mods(optL), mods(0), 0.2, mods(optL), mods(0) },
            modifiersAlone({ optionLeft }, Trigger::doubleTap), 0.2 },
        { "a double tap at exactly the window", {},
            { mods(optL), mods(0), 0.3, mods(optL), mods(0) },
            modifiersAlone({ optionLeft }, Trigger::doubleTap), 0.3 },
        { "0.03 s late: a new first tap, held after another full delay", {},
            { mods(optL), mods(0), 0.33, mods(optL), mods(0), 0.349 }, std::nullopt, 0 },
        { "0.03 s late, then the full delay", {},
            { mods(optL), mods(0), 0.33, mods(optL), mods(0), 0.351 },
            modifiersAlone({ optionLeft }, Trigger::holdModifier), 0.68 },
        { "left then right: the right tap starts over", {},
            { mods(optL), mods(0), 0.1, mods(optR), mods(0), 0.351 },
            modifiersAlone({ optionRight }, Trigger::holdModifier), 0.45 },
        { "overlapping modifiers: one cycle of both, at once", {},
            { mods(ctrlR), mods(ctrlR | optL), mods(optL), mods(0) },
            modifiersAlone({ controlRight, optionLeft }, Trigger::holdModifier), 0 },
        { "a tap, then a key while the hold waits: the key alone", {},
            { mods(cmdL), mods(0), 0.1, down(keyK) }, chord(keyK, {}), 0.1 },
        { "a stored window of 0.5 s", 0.5, { mods(optL), mods(0), 0.45, mods(optL), mods(0) },
            modifiersAlone({ optionLeft }, Trigger::doubleTap), 0.45 },
        { "a stored window of 0 falls back to 0.3 s", 0.0, { mods(optL), mods(0), 0.351 },
            modifiersAlone({ optionLeft }, Trigger::holdModifier), 0.35 },
        { "a negative window falls back to 0.3 s", -1.0,
            { mods(optL), mods(0), 0.31, mods(optL), mods(0), 0.351 },
            modifiersAlone({ optionLeft }, Trigger::holdModifier), 0.66 },
        { "the Caps Lock key held down keeps the cycle open and joins a chord", {},
            { mods(caps), mods(caps | optL), mods(caps), 1.0, down(keyK, caps) },
            chord(keyK, { capsLock }), 1.0 },
        { "a hold wakes while a new cycle is held", {},
            { mods(optL), mods(0), 0.2, mods(cmdL), 0.151 },
            modifiersAlone({ optionLeft }, Trigger::holdModifier), 0.35 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(UserDefaults::standardFilePath());
        if (c.storedWindow)
            Preferences::setDoubleTapWindow(*c.storedWindow);
        captures.clear();
        const double start = toSeconds(clock.monotonicNow());
        recorder.begin();
        for (const Step& step : c.steps) {
            if (const double* seconds = std::get_if<double>(&step))
                clock.advanceSeconds(*seconds);
            else
                EXPECT_EQ(feed(std::get<KeyboardEvent>(step)), true) << "not consumed";
        }
        if (c.expected) {
            ASSERT_EQ(captures.size(), 1u);
            EXPECT_EQ(captures[0].hotkey, *c.expected);
            EXPECT_NEAR(captures[0].at - start, c.capturedAt, 1e-6);
            EXPECT_FALSE(recorder.isRecording());
            EXPECT_FALSE(handler) << "the monitor outlived the recording";
        } else {
            EXPECT_TRUE(captures.empty());
            EXPECT_TRUE(recorder.isRecording());
        }
        recorder.end();
        clock.advanceSeconds(5);
        EXPECT_LE(captures.size(), 1u) << "a hold woke after the recording ended";
    }
    EXPECT_EQ(cancels, 0);
}

TEST_F(HotkeyRecorderTest, EscapeAloneCancelsAndStoresNothing)
{
    recorder.begin();
    // The complete tap leaves a hold pending, which Escape then has to drop along with the
    // recording.
    EXPECT_EQ(feed(mods(optL)), true);
    EXPECT_EQ(feed(mods(0)), true);
    EXPECT_EQ(feed(down(escape)), true);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(recorder.isRecording());
    clock.advanceSeconds(1);
    EXPECT_TRUE(captures.empty()) << "the pending hold survived the cancel";
}

// A popup or another window took the keyboard: what is typed there is not for the recording.
TEST_F(HotkeyRecorderTest, TheKeyboardLeavingCancelsAndStoresNothing)
{
    recorder.begin();
    feed(mods(optL));
    feed(mods(0));
    ASSERT_TRUE(keyboardLeft);
    keyboardLeft();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(handler) << "the monitor stayed";
    clock.advanceSeconds(1);
    EXPECT_TRUE(captures.empty()) << "the pending hold survived the cancel";
}

TEST_F(HotkeyRecorderTest, KeyReleasesReachTheWindow)
{
    recorder.begin();
    EXPECT_EQ(feed(up(keyA)), false);
    EXPECT_TRUE(recorder.isRecording());
}

TEST_F(HotkeyRecorderTest, BeginWhileRecordingKeepsTheCycleAndARestartNeverPairsTaps)
{
    recorder.begin();
    feed(mods(optL));
    // A second begin() during a recording must change nothing: no second monitor, and the modifier
    // pressed so far stays in the cycle.
    recorder.begin();
    EXPECT_EQ(monitorsMade, 1);
    EXPECT_FALSE(recorder.sessionModifiers().empty()) << "a second begin emptied the cycle";
    feed(mods(0));
    EXPECT_TRUE(recorder.hasPendingHold());

    recorder.end();
    EXPECT_FALSE(recorder.hasPendingHold());
    recorder.begin();
    // At 0.1 s the next tap is well inside the 0.3 s window, so a first tap remembered across the
    // restart would show up as a double tap.
    clock.advanceSeconds(0.1);
    feed(mods(optL));
    feed(mods(0));
    EXPECT_TRUE(captures.empty()) << "a tap before the restart paired with one after it";
    // The new tap counts as a first one and becomes a hold after its own full 0.35 s.
    clock.advanceSeconds(0.351);
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].hotkey, modifiersAlone({ optionLeft }, Trigger::holdModifier));
}

TEST_F(HotkeyRecorderTest, EndReportsNothingAndALateHoldDoesNothing)
{
    // Ends with a hold pending. An outside end() is neither a capture nor a cancel, so neither
    // callback may run, even after the delay has passed.
    recorder.begin();
    feed(mods(optL));
    feed(mods(0));
    recorder.end();
    clock.advanceSeconds(1);
    EXPECT_TRUE(captures.empty());
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(handler);
}

TEST_F(HotkeyRecorderTest, ACallbackMayStartTheNextRecording)
{
    // Replaces the fixture's callback, so this capture is not logged. Both recordings share one
    // handler slot: if the first token were destroyed after the second handler was stored, it
    // would empty the slot and the new recording would be deaf.
    recorder.onCapture = [this](const Hotkey&) { recorder.begin(); };
    recorder.begin();
    feed(down(keyA));
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(handler);
    EXPECT_EQ(monitorsMade, 2);
}

} // namespace
