// Matching one key event, as the tap thread does for every key typed in the session. It takes
// the engine's lock once and never waits for the main thread; the goal is well under 10 µs.
#include "Hotkeys/HotkeyEngine.h"
#include "Hotkeys/HotkeyMatcher.h"

#include <QCoreApplication>
#include <atomic>
#include <benchmark/benchmark.h>
#include <thread>

using namespace quendle;

namespace {

using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;
using Trigger = Hotkey::Trigger;
using Type = KeyboardEvent::Type;

// Mixes a held modifier, a double tap and plain presses, so matching has different kinds of
// trigger to rule out. The modifier-only hotkeys carry no key code (std::nullopt).
HotkeyBindings everyActionBound()
{
    return {
        { HotkeyAction::dictatePushToTalk,
            Hotkey(std::nullopt, { { Kind::option, Side::right } }, Trigger::holdModifier, true) },
        { HotkeyAction::dictateToggle,
            Hotkey(49, { { Kind::option, Side::left } }, Trigger::press, true) },
        { HotkeyAction::dictateRaw,
            Hotkey(std::nullopt, { { Kind::command, Side::right } }, Trigger::doubleTap, true) },
        { HotkeyAction::cancel,
            Hotkey(53, { { Kind::control, Side::left } }, Trigger::press, true) },
        { HotkeyAction::openSettings,
            Hotkey(43, { { Kind::command, Side::left } }, Trigger::press, false) },
    };
}

// Played in a circle: every key that goes down comes up again and the last flags are 0, so the
// wrap to the first event leaves nothing held. Key 49 arrives with flags 0 although dictateToggle
// binds that key with left option, so the key code matches and the modifiers do not.
const std::vector<KeyboardEvent> typing {
    { Type::keyDown, 4, false, 0 },
    { Type::keyUp, 4, false, 0 },
    { Type::flagsChanged, 56, false, 0x20002 },
    { Type::keyDown, 14, false, 0x20002 },
    { Type::keyUp, 14, false, 0x20002 },
    { Type::flagsChanged, 56, false, 0 },
    { Type::keyDown, 49, false, 0 },
    { Type::keyUp, 49, false, 0 },
};

void BM_MatchTypedKeys(benchmark::State& state)
{
    const HotkeyMatcher::Settings settings { everyActionBound(), fromSeconds(0.3) };
    HotkeyMatcher matcher([](const HotkeyEvent&) {}, Clock::system());
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(matcher.handle(typing[next], settings, false));
        // One iteration handles one event, so the reported time is an average over the eight
        // events, not the cost of the whole sequence.
        next = (next + 1) % typing.size();
    }
}
BENCHMARK(BM_MatchTypedKeys);

// A hotkey engaged and let go: events are emitted too.
void BM_MatchEngagingHotkey(benchmark::State& state)
{
    const HotkeyMatcher::Settings settings { everyActionBound(), fromSeconds(0.3) };
    std::atomic<int> emitted { 0 };
    HotkeyMatcher matcher([&](const HotkeyEvent&) { ++emitted; }, Clock::system());
    const std::vector<KeyboardEvent> hold {
        { Type::flagsChanged, 61, false, 0x80040 },
        { Type::flagsChanged, 61, false, 0 },
    };
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(matcher.handle(hold[next], settings, true));
        // Flips between 0 and 1, so engaging and letting go take turns and one full hold spans two
        // iterations.
        next = 1 - next;
    }
    benchmark::DoNotOptimize(emitted.load());
}
BENCHMARK(BM_MatchEngagingHotkey);

// The whole callback of the tap: the engine's lock, its settings and the matching.
class CallbackTap final : public KeyboardTap {
public:
    void attach(Callback callback, DisabledCallback) override
    {
        this->callback = std::move(callback);
        attached = true;
    }
    void detach() override { attached = false; }
    bool isEnabled() const override { return true; }
    void setEnabled(bool) override { }
    void setSwallowableKeys(std::set<KeyCombination>) override { }
    void expectSyntheticKeys(std::vector<SyntheticKey>, MonotonicInstant) override { }

    Callback callback;
    std::atomic<bool> attached { false };
};

void BM_EngineCallback(benchmark::State& state)
{
    // Borrowed: the engine receives the unique_ptr, and this pointer only lets the benchmark reach
    // the callback. The wait below dereferences it, so the factory must have run before start()
    // returns.
    CallbackTap* tap = nullptr;
    HotkeyEngine engine([](const HotkeyEvent&) {},
        [&tap]() -> std::unique_ptr<KeyboardTap> {
            auto made = std::make_unique<CallbackTap>();
            tap = made.get();
            return made;
        });
    engine.start();
    while (!tap->attached)
        std::this_thread::yield();
    engine.update(everyActionBound(), 0.3);
    // The tap thread sits idle in its event loop; the benchmark stands in for it.
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tap->callback(typing[next]));
        next = (next + 1) % typing.size();
    }
    engine.stop();
}
BENCHMARK(BM_EngineCallback);

} // namespace

int main(int argc, char** argv)
{
    // Exists before any benchmark starts an engine and is destroyed after the last one ends.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
