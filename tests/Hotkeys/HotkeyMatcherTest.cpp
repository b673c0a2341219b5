#include "Hotkeys/HotkeyMatcher.h"

#include "fakes/CapturingLogSink.h"
#include "fakes/VirtualClock.h"
#include "support/HotkeyScripts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quendle;

namespace {

using namespace test::keys;

using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;
using Trigger = Hotkey::Trigger;
using Type = KeyboardEvent::Type;
using Action = HotkeyAction;

constexpr auto pass = TapVerdict::pass;
constexpr auto swallow = TapVerdict::swallow;

// Sides are left to Hotkey's own default, which for a press hotkey is to ignore them. A script
// that binds left option therefore matches right option as well.
Hotkey press(std::uint16_t key, ModifierSet modifiers, bool intercepts = true)
{
    return Hotkey(key, std::move(modifiers), Trigger::press, intercepts);
}
Hotkey hold(ModifierSet modifiers, bool intercepts = false, bool sided = true)
{
    return Hotkey(std::nullopt, std::move(modifiers), Trigger::holdModifier, intercepts, sided);
}
Hotkey doubleTap(ModifierKey key, bool intercepts = false, bool sided = true)
{
    return Hotkey(std::nullopt, { key }, Trigger::doubleTap, intercepts, sided);
}

// One line of a script: at this time (seconds from the start) this event comes, gets this
// verdict and makes the engine report these events.
struct Step {
    // Counted from the start of the script, not from the step before. It may not decrease, because
    // run() advances the clock by the difference.
    double at;
    KeyboardEvent event;
    TapVerdict verdict;
    // Left out, it means that the event must report nothing, not that its reports are ignored.
    std::vector<HotkeyEvent> emitted = {};
};

struct Script {
    std::string name;
    HotkeyBindings bindings;
    std::vector<Step> steps;
    // Holds for the whole script, since run() passes the same value with each step.
    bool capturing = false;
    double window = 0.3;
};

// Makes expected and reported events comparable as text, so that a failure shows names. Kind,
// action and order all count: ending one hold and starting another gives "disengaged
// dictatePushToTalk engaged dictateRaw ".
std::string describe(const std::vector<HotkeyEvent>& events)
{
    std::string text;
    for (const HotkeyEvent& e : events) {
        text += e.kind == HotkeyEvent::Kind::engaged  ? "engaged "
            : e.kind == HotkeyEvent::Kind::disengaged ? "disengaged "
                                                      : "escape ";
        text += e.action ? e.action->rawValue().toStdString() + " " : "";
    }
    return text;
}

// The checks are EXPECTs, so a script runs on after a wrong step. Later steps may then fail as a
// consequence, and the first failure is the one to look at.
void run(const Script& script)
{
    test::VirtualClock clock;
    std::vector<HotkeyEvent> emitted;
    HotkeyMatcher matcher([&](const HotkeyEvent& e) { emitted.push_back(e); }, clock);
    const HotkeyMatcher::Settings settings { script.bindings, fromSeconds(script.window) };
    const Duration start = clock.monotonicNow();
    for (size_t i = 0; i < script.steps.size(); ++i) {
        const Step& step = script.steps[i];
        // The target is worked out from the start each time, so rounding does not add up over a
        // long script. Going from a step at 0.1 to one at 0.25 moves the clock by 0.15 s.
        clock.advance(start + fromSeconds(step.at) - clock.monotonicNow());
        emitted.clear();
        const TapVerdict verdict = matcher.handle(step.event, settings, script.capturing);
        EXPECT_EQ(verdict, step.verdict) << script.name << ", step " << i;
        EXPECT_EQ(describe(emitted), describe(step.emitted)) << script.name << ", step " << i;
    }
}

TEST(HotkeyMatcherTest, PressHotkeys)
{
    const std::vector<Script> scripts {
        { "a press hotkey engages on its key and lets go on its key-up, both swallowed",
            { { Action::dictateToggle, press(space, { optionLeft }) } },
            {
                { 0, mods(optL), pass },
                { 0.1, down(space, optL), swallow, { engaged(Action::dictateToggle) } },
                { 0.2, up(space, optL), swallow, { disengaged(Action::dictateToggle) } },
                { 0.3, mods(0), pass },
                { 0.4, down(space), pass },
                { 0.5, up(space), pass },
            } },
        { "sides are ignored by default and the right option key matches",
            { { Action::dictateToggle, press(space, { optionLeft }) } },
            { { 0, down(space, optR), swallow, { engaged(Action::dictateToggle) } } } },
        { "without interceptsEvent the key is engaged but reaches the application",
            { { Action::dictateToggle, press(f5, {}, false) } },
            {
                { 0, down(f5), pass, { engaged(Action::dictateToggle) } },
                { 0.5, repeat(f5), pass },
                { 0.6, up(f5), pass, { disengaged(Action::dictateToggle) } },
            } },
        { "releasing the modifiers first ends the engagement only at the key-up; repeats are "
          "swallowed",
            { { Action::dictatePushToTalk, press(space, { optionLeft }) } },
            {
                { 0, down(space, optL), swallow, { engaged(Action::dictatePushToTalk) } },
                { 0.1, mods(0), pass },
                { 0.6, repeat(space), swallow },
                { 0.7, repeat(space), swallow },
                { 0.8, up(space), swallow, { disengaged(Action::dictatePushToTalk) } },
            } },
        { "two actions on one hotkey: the earlier raw value wins",
            { { Action::dictateToggle, press(space, { optionLeft }) },
                { Action::dictatePushToTalk, press(space, { optionLeft }) } },
            {
                { 0, down(space, optL), swallow, { engaged(Action::dictatePushToTalk) } },
                { 0.1, up(space, optL), swallow, { disengaged(Action::dictatePushToTalk) } },
            } },
        { "other keys and their repeats during an engagement pass and engage nothing",
            { { Action::dictateToggle, press(space, { optionLeft }) },
                { Action::openSettings, press(keyA, { optionLeft }) } },
            {
                { 0, down(space, optL), swallow, { engaged(Action::dictateToggle) } },
                { 0.1, down(keyA, optL), pass },
                { 0.2, repeat(keyA, optL), pass },
                { 0.3, up(keyA, optL), pass },
                { 0.4, up(space, optL), swallow, { disengaged(Action::dictateToggle) } },
            } },
    };
    for (const Script& script : scripts)
        run(script);
}

// Escape is reported and swallowed while capturing is set, and each repeat counts again; its
// key-up passes. It is kept apart from the hotkeys: a running engagement is not ended by it, and
// the hold in the last script still ends at its own release.
TEST(HotkeyMatcherTest, Escape)
{
    // In the second script the taps at 0 and 0.2 are within the 0.3 s window and still count
    // although Escape came between them. The key A in their place forgets the first tap, as a
    // script in DoubleTaps shows.
    const std::vector<Script> scripts {
        { "while capturing every Escape down and repeat is an escape, swallowed", {},
            {
                { 0, down(escape), swallow, { escaped } },
                { 0.5, repeat(escape), swallow, { escaped } },
                { 0.6, repeat(escape), swallow, { escaped } },
                { 0.7, up(escape), pass },
            },
            true },
        { "Escape while not capturing passes and keeps a pending first tap",
            { { Action::openSettings, doubleTap(optionRight) } },
            {
                { 0, mods(optR), pass },
                { 0.05, mods(0), pass },
                { 0.1, down(escape), pass },
                { 0.15, up(escape), pass },
                { 0.2, mods(optR), pass, { engaged(Action::openSettings) } },
            } },
        { "Escape during an engagement while capturing still escapes",
            { { Action::dictatePushToTalk, hold({ controlRight }) } },
            {
                { 0, mods(ctrlR), pass, { engaged(Action::dictatePushToTalk) } },
                { 0.1, down(escape, ctrlR), swallow, { escaped } },
                { 0.2, mods(0), pass, { disengaged(Action::dictatePushToTalk) } },
            },
            true },
    };
    for (const Script& script : scripts)
        run(script);
}

// A hold engages when a change adds a modifier and the whole set then equals the binding. It ends
// once one of the binding's modifiers is gone. Starting needs equality, staying engaged does not,
// so modifiers added meanwhile do no harm.
TEST(HotkeyMatcherTest, HoldHotkeys)
{
    // The f5 binding of the first script ignores sides, so right control with f5 would match it;
    // the running hold keeps it back. Its last step has no modifier change before it, because the
    // modifiers are read from the key event itself. Where three modifiers shrink to two, the set
    // equals the binding at 0.3 but was reached by a release, so nothing engages.
    const std::vector<Script> scripts {
        { "a press hotkey during a hold passes and engages nothing",
            { { Action::dictatePushToTalk, hold({ controlRight }) },
                { Action::dictateToggle, press(f5, { controlLeft }) } },
            {
                { 0, mods(ctrlR), pass, { engaged(Action::dictatePushToTalk) } },
                { 0.1, down(f5, ctrlR), pass },
                { 0.2, up(f5, ctrlR), pass },
                { 0.3, mods(0), pass, { disengaged(Action::dictatePushToTalk) } },
                { 0.4, down(f5, 0x40001), swallow, { engaged(Action::dictateToggle) } },
            } },
        { "extra modifiers keep an unsided hold; releasing option with shift down lets go",
            { { Action::dictatePushToTalk, hold({ optionLeft }, false, false) } },
            {
                { 0, mods(optR), pass, { engaged(Action::dictatePushToTalk) } },
                { 0.1, mods(optR | shiftL), pass },
                { 0.2, mods(shiftL), pass, { disengaged(Action::dictatePushToTalk) } },
                { 0.3, mods(0), pass },
            } },
        { "two modifiers pressed in one change engage at once",
            { { Action::dictateRaw, hold({ optionLeft, commandLeft }) } },
            { { 0, mods(optL | cmdL), pass, { engaged(Action::dictateRaw) } } } },
        { "option then command engages on the command press",
            { { Action::dictateRaw, hold({ optionLeft, commandLeft }) } },
            {
                { 0, mods(optL), pass },
                { 0.1, mods(optL | cmdL), pass, { engaged(Action::dictateRaw) } },
            } },
        { "going down from three modifiers to the binding's two engages nothing",
            { { Action::dictateRaw, hold({ optionLeft, commandLeft }) } },
            {
                { 0, mods(shiftL), pass },
                { 0.1, mods(shiftL | optL), pass },
                { 0.2, mods(shiftL | optL | cmdL), pass },
                { 0.3, mods(optL | cmdL), pass },
            } },
        { "a sided hold does not take the other side",
            { { Action::dictateRaw, hold({ optionLeft }) } }, { { 0, mods(optR), pass } } },
        { "the press that engages a swallowing hold is swallowed, its release passes",
            { { Action::dictatePushToTalk, hold({ controlRight }, true) } },
            {
                { 0, mods(ctrlR), swallow, { engaged(Action::dictatePushToTalk) } },
                { 0.5, mods(0), pass, { disengaged(Action::dictatePushToTalk) } },
            } },
        { "one change can end a hold and engage another",
            { { Action::dictatePushToTalk, hold({ optionRight }) },
                { Action::dictateRaw, hold({ commandLeft }, true) } },
            {
                { 0, mods(optR), pass, { engaged(Action::dictatePushToTalk) } },
                { 0.1, mods(cmdL), swallow,
                    { disengaged(Action::dictatePushToTalk), engaged(Action::dictateRaw) } },
            } },
    };
    for (const Script& script : scripts)
        run(script);
}

// The window runs from press to press, not from the release, and its end is included: a second
// press at exactly 0.3 s engages. A press that comes too late starts a new pair, so after presses
// at 0 and 0.35 a third at 0.6 engages, 0.25 s after the second.
TEST(HotkeyMatcherTest, DoubleTaps)
{
    // It intercepts, but the first tap passes all the same, since at that moment nothing tells it
    // from an ordinary press. In these scripts a swallow therefore marks the completed double tap.
    const HotkeyBindings rightOption { { Action::dictateToggle, doubleTap(optionRight, true) } };
    // Both taps must come from the same key. A binding that ignores sides accepts either option
    // key, but not one tap on each. In the last script the press at 0 does two jobs: it engages
    // the hold and counts as the first tap. At 0.2 both bindings fit, and the double tap is
    // preferred.
    const std::vector<Script> scripts {
        { "presses 0.25 s apart engage on the second press", rightOption,
            {
                { 0, mods(optR), pass },
                { 0.1, mods(0), pass },
                { 0.25, mods(optR), swallow, { engaged(Action::dictateToggle) } },
                { 0.4, mods(0), pass, { disengaged(Action::dictateToggle) } },
            } },
        { "exactly the window apart still engages", rightOption,
            {
                { 0, mods(optR), pass },
                { 0.1, mods(0), pass },
                { 0.3, mods(optR), swallow, { engaged(Action::dictateToggle) } },
            } },
        { "a nanosecond beyond the window is a new first press", rightOption,
            {
                { 0, mods(optR), pass },
                { 0.1, mods(0), pass },
                { 0.300000001, mods(optR), pass },
            } },
        { "0.35 s apart do not; the second press becomes the first of the next", rightOption,
            {
                { 0, mods(optR), pass },
                { 0.1, mods(0), pass },
                { 0.35, mods(optR), pass },
                { 0.45, mods(0), pass },
                { 0.6, mods(optR), swallow, { engaged(Action::dictateToggle) } },
            } },
        { "a longer window from the settings", rightOption,
            {
                { 0, mods(optR), pass },
                { 0.1, mods(0), pass },
                { 0.45, mods(optR), swallow, { engaged(Action::dictateToggle) } },
            },
            false, 0.5 },
        { "left then right option is no double tap, even for a binding that ignores sides",
            { { Action::dictateToggle, doubleTap(optionLeft, false, false) } },
            {
                { 0, mods(optL), pass },
                { 0.1, mods(0), pass },
                { 0.2, mods(optR), pass },
            } },
        { "right option twice matches an unsided binding on the left option",
            { { Action::dictateToggle, doubleTap(optionLeft, false, false) } },
            {
                { 0, mods(optR), pass },
                { 0.1, mods(0), pass },
                { 0.2, mods(optR), pass, { engaged(Action::dictateToggle) } },
            } },
        { "a key press between the taps forgets the first one", rightOption,
            {
                { 0, mods(optR), pass },
                { 0.05, mods(0), pass },
                { 0.1, down(keyA), pass },
                { 0.12, up(keyA), pass },
                { 0.2, mods(optR), pass },
                { 0.25, mods(0), pass },
                { 0.3, mods(optR), swallow, { engaged(Action::dictateToggle) } },
            } },
        { "two modifiers at once reset the detector", rightOption,
            {
                { 0, mods(optR), pass },
                { 0.05, mods(0), pass },
                { 0.1, mods(optR | shiftL), pass },
                { 0.15, mods(0), pass },
                { 0.2, mods(optR), pass },
            } },
        { "a hold and a double tap on one modifier: the hold, then the double tap",
            { { Action::dictatePushToTalk, hold({ optionRight }) },
                { Action::dictateToggle, doubleTap(optionRight) } },
            {
                { 0, mods(optR), pass, { engaged(Action::dictatePushToTalk) } },
                { 0.1, mods(0), pass, { disengaged(Action::dictatePushToTalk) } },
                { 0.2, mods(optR), pass, { engaged(Action::dictateToggle) } },
                { 0.3, mods(0), pass, { disengaged(Action::dictateToggle) } },
            } },
    };
    for (const Script& script : scripts)
        run(script);
}

// The age of an engagement is looked at when an event arrives, so a stale one lasts until then. It
// is released before the event is matched, which lets one event report both an end and a start.
TEST(HotkeyMatcherTest, StaleEngagementsAreReleasedAtTheNextEventAfterSixMinutes)
{
    const HotkeyBindings bindings { { Action::dictatePushToTalk, press(space, {}) },
        { Action::dictateToggle, press(f5, {}) } };
    test::ScopedLogCapture logs;
    // At exactly 360 s push-to-talk still counts as engaged, so f5 passes unmatched. At 360.5 s it
    // is let go and f5 engages. The key-up of space at 361 then passes, because the engagement now
    // belongs to f5.
    run({ "exactly 360 s is not stale; the next event after it releases and is then matched",
        bindings,
        {
            { 0, down(space), swallow, { engaged(Action::dictatePushToTalk) } },
            { 360, down(f5), pass },
            { 360.5, down(f5), swallow,
                { disengaged(Action::dictatePushToTalk), engaged(Action::dictateToggle) } },
            { 361, up(space), pass },
        } });
    EXPECT_TRUE(logs->contains(QStringLiteral("hotkey dictatePushToTalk stayed engaged for over "
                                              "six minutes without a release; letting go"),
        LogLevel::Error));
}

// The lock is in the flags of every event while it is on, and its change is an event of its
// own with the Caps Lock key's code.
TEST(HotkeyMatcherTest, CapsLockLeftOnStopsNoHotkey)
{
    const ModifierKey capsLock { Kind::capsLock, Side::only };
    constexpr std::uint64_t ctrlShiftL = 0x60003;
    const std::vector<Script> scripts {
        { "a press hotkey", { { Action::dictateToggle, press(space, { optionLeft }) } },
            {
                { 0, mods(caps), pass },
                { 0.1, mods(caps | optL), pass },
                { 0.2, down(space, caps | optL), swallow, { engaged(Action::dictateToggle) } },
                { 0.3, up(space, caps | optL), swallow, { disengaged(Action::dictateToggle) } },
            } },
        { "a chord of two modifiers and a key",
            { { Action::dictateRaw, press(keyA, { controlLeft, { Kind::shift, Side::left } }) } },
            { { 0, down(keyA, caps | ctrlShiftL), swallow, { engaged(Action::dictateRaw) } } } },
        { "a hold, which the lock going off does not end",
            { { Action::dictatePushToTalk, hold({ optionRight }) } },
            {
                { 0, mods(caps), pass },
                { 0.1, mods(caps | optR), pass, { engaged(Action::dictatePushToTalk) } },
                { 0.2, mods(optR), pass },
                { 0.3, mods(0), pass, { disengaged(Action::dictatePushToTalk) } },
            } },
        { "a double tap", { { Action::dictateToggle, doubleTap(optionRight) } },
            {
                { 0, mods(caps), pass },
                { 0.1, mods(caps | optR), pass },
                { 0.15, mods(caps), pass },
                { 0.2, mods(caps | optR), pass, { engaged(Action::dictateToggle) } },
            } },
        { "a hotkey made of Caps Lock itself follows the lock",
            { { Action::dictatePushToTalk, hold({ capsLock }) },
                { Action::dictateToggle, press(space, { capsLock }) } },
            {
                { 0, mods(caps), pass, { engaged(Action::dictatePushToTalk) } },
                { 0.1, mods(0), pass, { disengaged(Action::dictatePushToTalk) } },
                { 0.2, down(space), pass },
                { 0.3, up(space), pass },
                { 0.4, down(space, caps), swallow, { engaged(Action::dictateToggle) } },
            } },
    };
    for (const Script& script : scripts)
        run(script);
}

// Option with command is not the binding. Letting go of command leaves exactly the binding, but a
// hold starts on a press; otherwise the end of an unrelated shortcut would start it.
TEST(HotkeyMatcherTest, OnlyReleasingModifiersNeverEngages)
{
    run({ "the remaining set equals a binding", { { Action::dictateRaw, hold({ optionLeft }) } },
        {
            { 0, mods(optL | cmdL), pass },
            { 0.1, mods(optL), pass },
        } });
}

TEST(HotkeyMatcherTest, ExtraModifiersDuringAHoldAreLogged)
{
    test::ScopedLogCapture logs;
    // With shift added the set no longer equals the binding, yet the hold goes on. The step
    // expects no event, so the log line is what shows that the change was noticed.
    run({ "extra modifier", { { Action::dictatePushToTalk, hold({ optionLeft }, false, false) } },
        {
            { 0, mods(optL), pass, { engaged(Action::dictatePushToTalk) } },
            { 0.1, mods(optL | shiftL), pass },
        } });
    EXPECT_TRUE(logs->contains(QStringLiteral("extra modifiers appeared while dictatePushToTalk "
                                              "was held; the recording continues"),
        LogLevel::Default));
}

} // namespace
