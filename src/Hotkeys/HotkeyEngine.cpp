#include "HotkeyEngine.h"

#include "Hotkeys/ModifierReader.h"
#include "Platform/Keyboard/X11KeyboardTap.h"
#include "Support/Localized.h"
#include "Support/Log.h"

#include <QEventLoop>
#include <QThread>
#include <pthread.h>

namespace quendle {

namespace {

// The virtual key codes of a modifier key, both sides when sides do not count.
std::vector<std::uint16_t> keyCodesOf(const ModifierKey& key, bool bothSides)
{
    struct Codes {
        std::uint16_t left, right;
    };
    Codes codes {};
    switch (key.kind) {
    case ModifierKey::Kind::control:
        codes = { 59, 62 };
        break;
    case ModifierKey::Kind::option:
        codes = { 58, 61 };
        break;
    case ModifierKey::Kind::shift:
        codes = { 56, 60 };
        break;
    case ModifierKey::Kind::command:
        codes = { 55, 54 };
        break;
    case ModifierKey::Kind::capsLock:
        return { 57 };
    case ModifierKey::Kind::fn:
        return {};
    }
    std::vector<std::uint16_t> keys;
    if (bothSides || key.side != ModifierKey::Side::right)
        keys.push_back(codes.left);
    if (bothSides || key.side == ModifierKey::Side::right)
        keys.push_back(codes.right);
    return keys;
}

// The presses that engage the hotkey. A modifier-only hotkey engages on the press of whichever
// of its keys comes last, with the others already held.
std::set<KeyCombination> engagingPresses(const Hotkey& hotkey)
{
    if (hotkey.keyCode)
        return { { *hotkey.keyCode, ModifierReader::genericFlags(kindsOf(hotkey.modifiers)) } };
    std::set<KeyCombination> presses;
    for (const ModifierKey& key : hotkey.modifiers) {
        ModifierSet others = hotkey.modifiers;
        others.erase(key);
        ModifierKindSet otherKinds = kindsOf(others);
        if (!hotkey.distinguishesSides)
            otherKinds.erase(key.kind);
        for (const std::uint16_t code : keyCodesOf(key, !hotkey.distinguishesSides))
            presses.insert({ code, ModifierReader::genericFlags(otherKinds) });
    }
    return presses;
}

// Linux keeps 15 bytes of a thread's name.
void nameCurrentThread(const QString& name)
{
    // pthread_setname_np refuses a longer name and sets nothing, hence the cut.
    pthread_setname_np(pthread_self(), name.toUtf8().left(15).constData());
}

} // namespace

const QString HotkeyEngine::threadName = QStringLiteral("com.tolmarin.brenvik.hotkey-tap");

QString HotkeyEngine::Failure::localizedDescription() const
{
    return localized(
        "Quendle cannot watch the keyboard yet. Grant Accessibility — the hotkeys start "
        "working the moment you do.");
}

// The settings start as an empty object rather than null, because handle() dereferences them even
// when no update() has come yet.
HotkeyEngine::HotkeyEngine(Handler handler, TapFactory makeTap, Clock& clock)
    : m_handler(std::move(handler))
    , m_makeTap(std::move(makeTap))
    , m_clock(clock)
    , m_settings(std::make_shared<HotkeyMatcher::Settings>())
    , m_matcher([this](const HotkeyEvent& event) { m_handler(event); }, clock)
{
    if (!m_makeTap)
        m_makeTap = [&clock] { return X11KeyboardTap::open(clock); };
}

HotkeyEngine::~HotkeyEngine()
{
    stop();
}

void HotkeyEngine::start()
{
    {
        const std::lock_guard lock(m_lock);
        m_stopping = false;
    }
    std::shared_ptr<KeyboardTap> tap = m_makeTap();
    if (!tap)
        throw Failure(Failure::Case::tapCreationFailed);
    {
        const std::lock_guard lock(m_lock);
        // The tap must be in place before the thread starts: runTapLoop() fetches it once and
        // leaves if there is none.
        m_tap = tap;
    }
    pushSwallowableKeys();
    m_thread.reset(QThread::create([this] { runTapLoop(); }));
    m_thread->setObjectName(threadName);
    m_thread->start(QThread::TimeCriticalPriority);
    appLog().log(QStringLiteral("hotkey tap created"));
}

void HotkeyEngine::runTapLoop()
{
    nameCurrentThread(threadName);
    // This reference keeps the tap alive until detach(), although stop() empties m_tap earlier.
    const std::shared_ptr<KeyboardTap> tap = currentTap();
    if (!tap)
        return;
    {
        beat();
        const Timer heartbeat = m_clock.repeating(heartbeatInterval, [this] { beat(); });
        tap->attach([this](const KeyboardEvent& event) { return handle(event); },
            [this](const QString& reason) { handleDisabled(reason); });
        tap->setEnabled(true);
        QEventLoop loop;
        loop.exec();
        tap->detach();
    }
    const std::lock_guard lock(m_lock);
    if (!m_stopping)
        appLog().error(QStringLiteral(
            "the hotkey tap's run loop ended by itself; the tap is no longer being serviced"));
}

void HotkeyEngine::beat()
{
    const std::lock_guard lock(m_lock);
    m_lastHeartbeat = m_clock.monotonicNow();
}

void HotkeyEngine::stop()
{
    std::shared_ptr<KeyboardTap> tap;
    {
        // Emptying m_tap first leaves handleDisabled() nothing to switch on again. The cleared
        // heartbeat reads as age 0, not as a dead thread.
        const std::lock_guard lock(m_lock);
        m_stopping = true;
        tap = std::move(m_tap);
        m_tap.reset();
        m_lastHeartbeat.reset();
    }
    if (tap)
        tap->setEnabled(false);
    // m_lock must be free here: the tap thread takes it in beat(), in handle() and on its way out,
    // so waiting with it held would deadlock.
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        m_thread.reset();
    }
}

bool HotkeyEngine::rebuild()
{
    // Bindings, flags and the matcher's state live in the engine, not in the tap, so they carry
    // over to the new one.
    stop();
    m_rebuildFailure.reset();
    try {
        start();
        return true;
    } catch (const Error& error) {
        m_rebuildFailure = error.localizedDescription();
        appLog().error(
            QStringLiteral("could not rebuild the hotkey tap: %1").arg(*m_rebuildFailure));
        return false;
    }
}

bool HotkeyEngine::ensureAlive()
{
    // With a beat every 2 seconds, an age over 30 means about 15 were missed. A false result
    // covers both a healthy tap and a failed rebuild; rebuildFailure() tells them apart.
    const double age = secondsSinceHeartbeat();
    if (age > deadHeartbeatSeconds) {
        appLog().error(QStringLiteral("the tap thread has not ticked for %1s; rebuilding")
                           .arg(age, 0, 'f', 1));
        return rebuild();
    }
    const std::shared_ptr<KeyboardTap> tap = currentTap();
    if (!tap) {
        appLog().error(QStringLiteral("hotkey tap is missing entirely; rebuilding"));
        return rebuild();
    }
    if (tap->isEnabled())
        return false;
    appLog().error(QStringLiteral("hotkey tap had stopped without notifying us; re-enabling"));
    tap->setEnabled(true);
    if (tap->isEnabled())
        return true;
    appLog().error(QStringLiteral("re-enabling did not take; rebuilding the tap from scratch"));
    return rebuild();
}

void HotkeyEngine::update(HotkeyBindings bindings, double doubleTapWindow)
{
    // A new object replaces the old one instead of changing it, so an event being matched on the
    // tap thread finishes with the settings it began with.
    auto settings = std::make_shared<HotkeyMatcher::Settings>(
        HotkeyMatcher::Settings { std::move(bindings), fromSeconds(doubleTapWindow) });
    {
        const std::lock_guard lock(m_lock);
        m_settings = std::move(settings);
    }
    // Called after the lock is released, because swallowableKeys() takes the same non-recursive
    // mutex.
    pushSwallowableKeys();
}

void HotkeyEngine::setSuspended(bool suspended)
{
    {
        const std::lock_guard lock(m_lock);
        m_suspended = suspended;
    }
    pushSwallowableKeys();
}

void HotkeyEngine::setCapturing(bool capturing)
{
    {
        const std::lock_guard lock(m_lock);
        m_capturing = capturing;
    }
    pushSwallowableKeys();
}

double HotkeyEngine::secondsSinceHeartbeat() const
{
    const std::lock_guard lock(m_lock);
    if (!m_lastHeartbeat)
        return 0;
    return toSeconds(m_clock.monotonicNow() - *m_lastHeartbeat);
}

void HotkeyEngine::expectSyntheticKeys(std::vector<SyntheticKey> keys, Duration validFor)
{
    // The engine's clock is the one its taps are made on.
    if (const auto tap = currentTap())
        tap->expectSyntheticKeys(std::move(keys), m_clock.monotonicInstant(validFor));
}

std::shared_ptr<KeyboardTap> HotkeyEngine::currentTap() const
{
    const std::lock_guard lock(m_lock);
    return m_tap;
}

TapVerdict HotkeyEngine::handle(const KeyboardEvent& event)
{
    std::shared_ptr<const HotkeyMatcher::Settings> settings;
    bool suspended = false;
    bool capturing = false;
    {
        const std::lock_guard lock(m_lock);
        // The copied pointer keeps these settings alive during matching, even if update() swaps
        // them; the matcher uses pointers into the bindings.
        settings = m_settings;
        suspended = m_suspended;
        capturing = m_capturing;
    }
    // The matcher sees nothing while suspended, so its held modifiers and engagement stay as they
    // were.
    if (suspended)
        return TapVerdict::pass;
    return m_matcher.handle(event, *settings, capturing);
}

void HotkeyEngine::handleDisabled(const QString& reason)
{
    appLog().error(
        QStringLiteral("hotkey tap was disabled by the system (%1); re-enabling").arg(reason));
    if (const auto tap = currentTap())
        tap->setEnabled(true);
}

// Escape only alone: with modifiers it may be another program's shortcut.
std::set<KeyCombination> HotkeyEngine::swallowableKeys() const
{
    const std::lock_guard lock(m_lock);
    std::set<KeyCombination> keys;
    if (m_suspended)
        return keys;
    if (m_capturing)
        keys.insert({ HotkeyMatcher::escapeKeyCode, 0 });
    for (const auto& [action, hotkey] : m_settings->bindings) {
        if (hotkey.interceptsEvent)
            keys.merge(engagingPresses(hotkey));
    }
    return keys;
}

void HotkeyEngine::pushSwallowableKeys()
{
    const std::set<KeyCombination> keys = swallowableKeys();
    if (const auto tap = currentTap())
        tap->setSwallowableKeys(keys);
}

} // namespace quendle
