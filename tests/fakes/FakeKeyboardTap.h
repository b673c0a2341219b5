#pragma once

#include "Platform/Keyboard/KeyboardTap.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

namespace quendle::test {

class FakeKeyboardTap;

// What a test sees of the fake taps an engine makes, and how it steers them.
class FakeTapControl {
public:
    // The tap factory for an engine: a fake tap, or nothing while creation is refused.
    std::function<std::unique_ptr<KeyboardTap>()> factory();

    std::atomic<bool> refuseCreation { false };
    // Re-enabling a disabled tap does not take.
    std::atomic<bool> refuseEnable { false };
    std::atomic<int> created { 0 };

    // The current tap (the last one made and not yet destroyed), attached to its thread.
    FakeKeyboardTap* tap();
    bool waitForAttachedTap(int timeoutMs = 5000);

private:
    friend class FakeKeyboardTap;
    std::mutex m_mutex;
    FakeKeyboardTap* m_tap = nullptr;
};

class FakeKeyboardTap final : public KeyboardTap {
public:
    explicit FakeKeyboardTap(FakeTapControl& control);
    ~FakeKeyboardTap() override;

    void attach(Callback callback, DisabledCallback disabled) override;
    void detach() override;
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;
    void setSwallowableKeys(std::set<KeyCombination> combinations) override;
    void expectSyntheticKeys(std::vector<SyntheticKey> keys, MonotonicInstant deadline) override;

    bool isAttached() const { return m_attached; }
    // Delivers an event on the tap thread and returns its verdict.
    TapVerdict send(const KeyboardEvent& event);
    // The desktop switches the tap off and says so, on the tap thread.
    void disableWithNotice(const QString& reason);
    // The desktop switches it off without a word.
    void disableSilently() { m_enabled = false; }
    // The tap thread's event loop ends without anyone stopping it.
    void endLoop();
    std::set<KeyCombination> swallowableKeys() const;
    // What it was told of the program's own key events, in order.
    struct ExpectedKeys {
        std::vector<SyntheticKey> keys;
        MonotonicInstant deadline;
    };
    std::vector<ExpectedKeys> expectedKeys() const;
    // The tap thread's names as it saw them: Qt's object name and the system's.
    QString threadObjectName() const;
    QString threadSystemName() const;

private:
    void onTapThread(const std::function<void()>& work);

    FakeTapControl& m_control;
    Callback m_callback;
    DisabledCallback m_disabled;
    QObject* m_context = nullptr;
    std::atomic<bool> m_enabled { false };
    std::atomic<bool> m_attached { false };
    mutable std::mutex m_mutex;
    std::set<KeyCombination> m_swallowable;
    std::vector<ExpectedKeys> m_expectedKeys;
    QString m_threadObjectName;
    QString m_threadSystemName;
};

} // namespace quendle::test
