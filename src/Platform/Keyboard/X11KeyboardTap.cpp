#include "X11KeyboardTap.h"

#include "Platform/Keyboard/X11ProgramGrabs.h"
#include "Support/Log.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <algorithm>
#include <xcb/xcb.h>

namespace quendle {

namespace {

// A key outside the table still resets a pending double tap but matches no binding.
constexpr std::uint16_t unknownKey = 0xFFFF;
constexpr std::uint16_t capsLockKeyCode = 57;

// Xlib ends the process when a connection breaks, and the handler that says so is global. A
// lost connection of the tap only disables it, and a repair makes a new one; the connections
// of others keep their handler.
std::mutex tapDisplaysMutex;
std::set<Display*> tapDisplays;
XIOErrorHandler previousIOErrorHandler = nullptr;

int ioErrorHandler(Display* display)
{
    {
        const std::lock_guard lock(tapDisplaysMutex);
        if (tapDisplays.count(display))
            return 0;
    }
    return previousIOErrorHandler ? previousIOErrorHandler(display) : 0;
}

void keepProcessOnConnectionLoss(Display*, void*) { }

void watchForConnectionLoss(Display* display)
{
    static std::once_flag installed;
    std::call_once(installed, [] { previousIOErrorHandler = XSetIOErrorHandler(ioErrorHandler); });
    XSetIOErrorExitHandler(display, keepProcessOnConnectionLoss, nullptr);
    const std::lock_guard lock(tapDisplaysMutex);
    tapDisplays.insert(display);
}

void forget(Display* display)
{
    const std::lock_guard lock(tapDisplaysMutex);
    tapDisplays.erase(display);
}

} // namespace

std::unique_ptr<X11KeyboardTap> X11KeyboardTap::open(const Clock& clock)
{
    std::unique_ptr<X11KeyboardTap> tap(new X11KeyboardTap(clock));
    if (!tap->connect())
        return nullptr;
    tap->readInitialState();
    return tap;
}

X11KeyboardTap::X11KeyboardTap(const Clock& clock)
    : m_clock(clock)
{
}

X11KeyboardTap::~X11KeyboardTap()
{
    const std::lock_guard lock(m_xMutex);
    closeConnection();
}

bool X11KeyboardTap::connect()
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return false;
    watchForConnectionLoss(m_display);
    // 2.1 and later keep the raw events coming while another client grabs the keyboard; the
    // server answers with the version it has when that is older.
    int event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(m_display, "XInputExtension", &m_xiOpcode, &event, &error)
        || XIQueryVersion(m_display, &major, &minor) != Success) {
        closeConnection();
        return false;
    }
    int xkbOpcode = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (!XkbQueryExtension(m_display, &xkbOpcode, &m_xkbEventBase, &error, &xkbMajor, &xkbMinor))
        m_xkbEventBase = -1;
    // A held key repeats as presses alone: without this, X sends this connection a release
    // before every repeated press, and a push-to-talk key held longer than the repeat delay
    // would let go and engage again many times a second.
    XkbSetDetectableAutoRepeat(m_display, True, nullptr);
    forgetGrabs();
    m_pendingVerdicts.clear();
    m_activeWindowAtom = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    watchKeyboardState();
    readKeyMap();
    return true;
}

void X11KeyboardTap::closeConnection()
{
    if (!m_display)
        return;
    // The notifier belongs to the tap thread, which may be another one.
    if (m_notifier)
        m_notifier->deleteLater();
    m_notifier = nullptr;
    // After an I/O error Xlib may still hold the display's lock, and closing it would wait
    // forever: a broken connection is left behind.
    if (!xcb_connection_has_error(XGetXCBConnection(m_display)))
        XCloseDisplay(m_display);
    forgetGrabs();
    forget(m_display);
    m_display = nullptr;
    m_enabled = false;
}

bool X11KeyboardTap::connectionAlive() const
{
    return m_display && !xcb_connection_has_error(XGetXCBConnection(m_display));
}

void X11KeyboardTap::readInitialState()
{
    m_keys.read(m_display);
    m_lastModifierFlags = m_keys.flags(m_keyMap);
}

// The lock, the layout group and the layout itself change without a key event that says so:
// XKB reports each change.
void X11KeyboardTap::watchKeyboardState()
{
    if (m_xkbEventBase < 0)
        return;
    const unsigned int keyboardChanges = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(m_display, XkbUseCoreKbd, keyboardChanges, keyboardChanges);
    const unsigned long stateChanges = XkbModifierLockMask | XkbGroupStateMask;
    XkbSelectEventDetails(m_display, XkbUseCoreKbd, XkbStateNotify, stateChanges, stateChanges);
}

void X11KeyboardTap::readKeyMap()
{
    m_keyMap = m_xkbEventBase < 0 ? X11KeyMap() : X11KeyMap::read(m_display);
    m_modifierMasks = X11ModifierMasks::read(m_display, m_keyMap);
    resolveWantedGrabs();
}

void X11KeyboardTap::attach(Callback callback, DisabledCallback disabled)
{
    const std::lock_guard lock(m_xMutex);
    m_callback = std::move(callback);
    m_disabled = std::move(disabled);
    m_context = new QObject;
    watchConnection();
}

void X11KeyboardTap::detach()
{
    const std::lock_guard lock(m_xMutex);
    m_notifier = nullptr;
    delete m_context;
    m_context = nullptr;
    m_callback = {};
    m_disabled = {};
}

// On the tap thread.
void X11KeyboardTap::watchConnection()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (!m_context || !connectionAlive())
        return;
    m_notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, m_context);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_context, [this] { drain(); });
    drain();
}

void X11KeyboardTap::drainLater()
{
    if (m_context)
        QMetaObject::invokeMethod(
            m_context, [this] { drain(); }, Qt::QueuedConnection);
}

bool X11KeyboardTap::isEnabled() const
{
    const std::lock_guard lock(m_xMutex);
    return m_enabled && connectionAlive();
}

void X11KeyboardTap::setEnabled(bool enabled)
{
    const std::lock_guard lock(m_xMutex);
    if (enabled && !connectionAlive()) {
        closeConnection();
        if (!connect())
            return;
        if (m_context)
            QMetaObject::invokeMethod(
                m_context, [this] { watchConnection(); }, Qt::QueuedConnection);
    }
    if (!connectionAlive())
        return;
    // Nothing was watched before: the keys may have changed meanwhile.
    if (enabled && !m_enabled)
        m_keysMayHaveDrifted = true;
    m_enabled = enabled;
    selectEvents(enabled);
    applyGrabs();
    drainLater();
}

// Besides the keys, what says that the keys followed may have drifted: the root window's focus
// events (a grab beginning or ending, the focus going to or from the root) and a new active
// window named by the window manager.
void X11KeyboardTap::selectEvents(bool on)
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
    }
    XIEventMask mask { XIAllMasterDevices, int(sizeof bits), bits };
    const Window root = DefaultRootWindow(m_display);
    XISelectEvents(m_display, root, &mask, 1);
    XSelectInput(m_display, root, on ? FocusChangeMask | PropertyChangeMask : NoEventMask);
    XFlush(m_display);
}

void X11KeyboardTap::setSwallowableKeys(std::set<KeyCombination> combinations)
{
    const std::lock_guard lock(m_xMutex);
    m_wantedKeys = std::move(combinations);
    resolveWantedGrabs();
    if (connectionAlive())
        applyGrabs();
    drainLater();
}

// Every combination is grabbed on every key that stands for its key on the current layout.
void X11KeyboardTap::resolveWantedGrabs()
{
    m_wantedGrabs.clear();
    for (const KeyCombination& combination : m_wantedKeys)
        m_wantedGrabs.merge(X11KeyGrab::forCombination(combination, m_keyMap, m_modifierMasks));
}

// The grabs are asked for all at once and their answers read after, in one round trip.
void X11KeyboardTap::applyGrabs()
{
    xcb_connection_t* connection = XGetXCBConnection(m_display);
    const xcb_window_t root = DefaultRootWindow(m_display);
    const std::set<X11KeyGrab> wanted = m_enabled ? m_wantedGrabs : std::set<X11KeyGrab>();
    XFlush(m_display);
    const auto programGrabs = X11ProgramGrabs::lock();
    for (auto held = m_heldGrabs.begin(); held != m_heldGrabs.end();) {
        if (wanted.count(*held)) {
            ++held;
            continue;
        }
        xcb_ungrab_key(connection, held->keyCode, root, held->state);
        X11ProgramGrabs::remove(*held);
        held = m_heldGrabs.erase(held);
    }
    std::erase_if(m_pendingVerdicts, [this](const auto& pending) {
        return std::none_of(m_heldGrabs.begin(), m_heldGrabs.end(),
            [&](const X11KeyGrab& grab) { return grab.keyCode == pending.first; });
    });
    std::vector<std::pair<X11KeyGrab, xcb_void_cookie_t>> requests;
    for (const X11KeyGrab& grab : wanted) {
        if (!m_heldGrabs.count(grab))
            requests.emplace_back(grab,
                xcb_grab_key_checked(connection, 0, root, grab.state, grab.keyCode,
                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
    }
    m_refusedGrabs.clear();
    std::set<std::uint8_t> refusedKeys;
    for (const auto& [grab, cookie] : requests) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            free(error);
            m_refusedGrabs.insert(grab);
            refusedKeys.insert(grab.keyCode);
            continue;
        }
        m_heldGrabs.insert(grab);
        X11ProgramGrabs::add(grab);
    }
    for (const std::uint8_t code : refusedKeys)
        appLog().error(QStringLiteral("another program already holds the key %1; its "
                                      "hotkey cannot keep it from the focused window")
                           .arg(code));
    xcb_flush(connection);
}

// The server lets a connection's grabs go with the connection.
void X11KeyboardTap::forgetGrabs()
{
    const auto programGrabs = X11ProgramGrabs::lock();
    for (const X11KeyGrab& grab : m_heldGrabs)
        X11ProgramGrabs::remove(grab);
    m_heldGrabs.clear();
}

void X11KeyboardTap::expectSyntheticKeys(std::vector<SyntheticKey> keys, MonotonicInstant deadline)
{
    const std::lock_guard lock(m_syntheticMutex);
    for (const SyntheticKey& key : keys)
        m_expected.push_back({ std::uint8_t(key.keyCode), key.press, deadline });
}

bool X11KeyboardTap::skipSynthetic(std::uint8_t keyCode, bool press)
{
    const std::lock_guard lock(m_syntheticMutex);
    const MonotonicInstant now = m_clock.monotonicInstant();
    std::erase_if(m_expected, [now](const Expected& e) { return e.deadline < now; });
    for (auto entry = m_expected.begin(); entry != m_expected.end(); ++entry) {
        if (entry->keyCode == keyCode && entry->press == press) {
            m_expected.erase(entry);
            return true;
        }
    }
    return false;
}

void X11KeyboardTap::drain()
{
    DisabledCallback disabled;
    {
        const std::lock_guard lock(m_xMutex);
        if (!m_display)
            return;
        processPending();
        if (connectionAlive())
            return;
        // A closed socket is always readable; stop watching it until a repair reconnects.
        if (m_notifier)
            m_notifier->setEnabled(false);
        if (m_enabled.exchange(false))
            disabled = m_disabled;
    }
    // Said once per lost connection, outside the lock, since the answer is a reconnection.
    if (disabled)
        disabled(QStringLiteral("connection lost"));
}

// The server's answer to a query of the keys counts every event it sent before: events still
// queued after the answer are handled first, and the keys read again after them. While a press
// waits for its verdict the keyboard is frozen and the server's keys lag behind: the reading
// waits for the verdict.
void X11KeyboardTap::processPending()
{
    while (connectionAlive()) {
        while (connectionAlive() && XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            process(event);
        }
        if (!connectionAlive() || !m_enabled || !m_keysMayHaveDrifted || !m_pendingVerdicts.empty())
            return;
        X11KeyState server;
        server.read(m_display);
        if (XEventsQueued(m_display, QueuedAlready) > 0)
            continue;
        m_keysMayHaveDrifted = false;
        catchUp(server);
    }
}

// A key let go unseen is let go now. A key pressed unseen went to whoever held the keyboard and
// is only taken as down; a modifier among them changes what is held from now on.
void X11KeyboardTap::catchUp(const X11KeyState& server)
{
    for (int code = 0; code < 256; ++code) {
        const auto key = std::uint8_t(code);
        const bool down = server.isDown(key);
        if (down == m_keys.isDown(key))
            continue;
        if (down && !m_keyMap.isModifier(key))
            m_keys.press(key);
        else
            processNew(down, key);
    }
    capsLockChanged(server.isCapsLocked());
}

void X11KeyboardTap::process(XEvent& event)
{
    if (event.type == FocusIn || event.type == FocusOut) {
        m_keysMayHaveDrifted = true;
        return;
    }
    if (event.type == PropertyNotify) {
        if (event.xproperty.atom == m_activeWindowAtom)
            m_keysMayHaveDrifted = true;
        return;
    }
    if (event.type == KeyPress || event.type == KeyRelease) {
        processCore(event.type == KeyPress, std::uint8_t(event.xkey.keycode), event.xkey.time);
        return;
    }
    if (m_xkbEventBase >= 0 && event.type == m_xkbEventBase) {
        processXkb(event);
        return;
    }
    if (event.type != GenericEvent || event.xcookie.extension != m_xiOpcode)
        return;
    if (!XGetEventData(m_display, &event.xcookie))
        return;
    const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    if (m_enabled && (raw->evtype == XI_RawKeyPress || raw->evtype == XI_RawKeyRelease))
        processRaw(raw->evtype == XI_RawKeyPress, std::uint8_t(raw->detail));
    XFreeEventData(m_display, &event.xcookie);
}

// Every key event comes as a raw event, and a press of a grabbed key comes again through its
// grab, after its raw twin, to wait for the verdict found for that twin.
void X11KeyboardTap::processRaw(bool press, std::uint8_t keyCode)
{
    // Only one modifier state of the key may be grabbed: a verdict left waiting for a press
    // that did not come through a grab goes with the key's release.
    const bool grabbed = std::any_of(m_heldGrabs.begin(), m_heldGrabs.end(),
        [keyCode](const X11KeyGrab& grab) { return grab.keyCode == keyCode; });
    if (!press)
        m_pendingVerdicts.erase(keyCode);
    TapVerdict verdict = TapVerdict::pass;
    if (!skipSynthetic(keyCode, press)) {
        // Already seen through the grab, or its press was missed: the server knows which.
        if (!press && !m_keys.isDown(keyCode)) {
            m_keysMayHaveDrifted = true;
            return;
        }
        verdict = processNew(press, keyCode);
    }
    if (press && grabbed)
        m_pendingVerdicts[keyCode] = verdict;
}

// A grabbed press without a raw twin is an auto-repeat, for which X makes no raw event. Events
// that come while the grab is active have lost their raw twins.
void X11KeyboardTap::processCore(bool press, std::uint8_t keyCode, unsigned long time)
{
    if (!press) {
        if (m_enabled && m_keys.isDown(keyCode) && !skipSynthetic(keyCode, false))
            processNew(false, keyCode);
        return;
    }
    TapVerdict verdict = TapVerdict::pass;
    const auto pending = m_pendingVerdicts.find(keyCode);
    if (pending != m_pendingVerdicts.end()) {
        verdict = pending->second;
        m_pendingVerdicts.erase(pending);
    } else if (m_enabled && !skipSynthetic(keyCode, true)) {
        verdict = processNew(true, keyCode);
    }
    answer(verdict, time);
}

void X11KeyboardTap::processXkb(const XEvent& event)
{
    const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
    switch (xkb.any.xkb_type) {
    case XkbStateNotify:
        if (xkb.state.changed & XkbGroupStateMask) {
            readKeyMap();
            applyGrabs();
        }
        if (xkb.state.changed & XkbModifierLockMask)
            capsLockChanged(xkb.state.locked_mods & LockMask);
        break;
    case XkbNewKeyboardNotify:
    case XkbMapNotify:
        readKeyMap();
        applyGrabs();
        break;
    default:
        break;
    }
}

// The lock's change is a modifier change of its own, with the Caps Lock key's code; the key
// that made it, whichever the layout gave the lock, changed no flag by being pressed.
void X11KeyboardTap::capsLockChanged(bool locked)
{
    m_keys.setCapsLocked(locked);
    const std::uint64_t flags = m_keys.flags(m_keyMap);
    if (!m_enabled || flags == m_lastModifierFlags)
        return;
    m_lastModifierFlags = flags;
    if (m_callback)
        m_callback({ KeyboardEvent::Type::flagsChanged, capsLockKeyCode, false, flags });
}

TapVerdict X11KeyboardTap::processNew(bool press, std::uint8_t keyCode)
{
    const bool wasDown = m_keys.isDown(keyCode);
    if (press)
        m_keys.press(keyCode);
    else
        m_keys.release(keyCode);
    KeyboardEvent event;
    if (m_keyMap.isModifier(keyCode)) {
        const std::uint64_t flags = m_keys.flags(m_keyMap);
        if (flags == m_lastModifierFlags)
            return TapVerdict::pass;
        m_lastModifierFlags = flags;
        event = { KeyboardEvent::Type::flagsChanged, m_keyMap.virtualKeyCode(keyCode).value(),
            false, flags };
    } else {
        // X makes no raw event for an auto-repeat; a repeat of a grabbed key comes as a
        // press of a key that is already down.
        event = { press ? KeyboardEvent::Type::keyDown : KeyboardEvent::Type::keyUp,
            m_keyMap.virtualKeyCode(keyCode).value_or(unknownKey), press && wasDown,
            m_keys.flags(m_keyMap) };
    }
    return m_callback ? m_callback(event) : TapVerdict::pass;
}

// Swallowing lets the grab go at once, so the keys typed while a hotkey is held still reach
// the focused window.
void X11KeyboardTap::answer(TapVerdict verdict, unsigned long time)
{
    xcb_connection_t* connection = XGetXCBConnection(m_display);
    XFlush(m_display);
    if (verdict == TapVerdict::pass) {
        xcb_allow_events(connection, XCB_ALLOW_REPLAY_KEYBOARD, time);
    } else {
        xcb_allow_events(connection, XCB_ALLOW_ASYNC_KEYBOARD, time);
        xcb_ungrab_keyboard(connection, time);
    }
    xcb_flush(connection);
}

unsigned long X11KeyboardTap::clientResourceBase() const
{
    const std::lock_guard lock(m_xMutex);
    if (!connectionAlive())
        return 0;
    return xcb_get_setup(XGetXCBConnection(m_display))->resource_id_base;
}

namespace {

std::set<std::uint8_t> keysOf(const std::set<X11KeyGrab>& grabs)
{
    std::set<std::uint8_t> keys;
    for (const X11KeyGrab& grab : grabs)
        keys.insert(grab.keyCode);
    return keys;
}

} // namespace

std::set<std::uint8_t> X11KeyboardTap::grabbedKeys() const
{
    const std::lock_guard lock(m_xMutex);
    return keysOf(m_heldGrabs);
}

std::set<std::uint8_t> X11KeyboardTap::refusedKeys() const
{
    const std::lock_guard lock(m_xMutex);
    return keysOf(m_refusedGrabs);
}

std::set<X11KeyGrab> X11KeyboardTap::grabs() const
{
    const std::lock_guard lock(m_xMutex);
    return m_heldGrabs;
}

} // namespace quendle
