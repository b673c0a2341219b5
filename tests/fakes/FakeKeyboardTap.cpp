#include "FakeKeyboardTap.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <pthread.h>

namespace quendle::test {

// The returned function and the taps it makes refer to this control, so it must outlive them.
std::function<std::unique_ptr<KeyboardTap>()> FakeTapControl::factory()
{
    return [this]() -> std::unique_ptr<KeyboardTap> {
        if (refuseCreation)
            return nullptr;
        ++created;
        return std::make_unique<FakeKeyboardTap>(*this);
    };
}

FakeKeyboardTap* FakeTapControl::tap()
{
    const std::lock_guard lock(m_mutex);
    return m_tap;
}

// Polls by sleeping, without running the caller's event loop, so attaching must happen on another
// thread. A timeout of 0 gives false without a look.
bool FakeTapControl::waitForAttachedTap(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (FakeKeyboardTap* current = tap(); current && current->isAttached())
            return true;
        QThread::msleep(1);
    }
    return false;
}

FakeKeyboardTap::FakeKeyboardTap(FakeTapControl& control)
    : m_control(control)
{
    const std::lock_guard lock(m_control.m_mutex);
    m_control.m_tap = this;
}

FakeKeyboardTap::~FakeKeyboardTap()
{
    const std::lock_guard lock(m_control.m_mutex);
    // A newer tap may have registered already, and its pointer must stay.
    if (m_control.m_tap == this)
        m_control.m_tap = nullptr;
}

void FakeKeyboardTap::attach(Callback callback, DisabledCallback disabled)
{
    m_callback = std::move(callback);
    m_disabled = std::move(disabled);
    // The object belongs to the thread that creates it, which is how later calls land here.
    m_context = new QObject;
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    {
        const std::lock_guard lock(m_mutex);
        m_threadObjectName = QThread::currentThread()->objectName();
        m_threadSystemName = QString::fromUtf8(name);
    }
    // Set last, so whoever sees the tap attached finds the callbacks and context in place.
    m_attached = true;
}

void FakeKeyboardTap::detach()
{
    m_attached = false;
    delete m_context;
    m_context = nullptr;
}

void FakeKeyboardTap::setEnabled(bool enabled)
{
    if (enabled && m_control.refuseEnable)
        return;
    m_enabled = enabled;
}

void FakeKeyboardTap::setSwallowableKeys(std::set<KeyCombination> combinations)
{
    const std::lock_guard lock(m_mutex);
    m_swallowable = std::move(combinations);
}

std::set<KeyCombination> FakeKeyboardTap::swallowableKeys() const
{
    const std::lock_guard lock(m_mutex);
    return m_swallowable;
}

void FakeKeyboardTap::expectSyntheticKeys(std::vector<SyntheticKey> keys, MonotonicInstant deadline)
{
    const std::lock_guard lock(m_mutex);
    m_expectedKeys.push_back({ std::move(keys), deadline });
}

std::vector<FakeKeyboardTap::ExpectedKeys> FakeKeyboardTap::expectedKeys() const
{
    const std::lock_guard lock(m_mutex);
    return m_expectedKeys;
}

QString FakeKeyboardTap::threadObjectName() const
{
    const std::lock_guard lock(m_mutex);
    return m_threadObjectName;
}

QString FakeKeyboardTap::threadSystemName() const
{
    const std::lock_guard lock(m_mutex);
    return m_threadSystemName;
}

void FakeKeyboardTap::onTapThread(const std::function<void()>& work)
{
    // Blocks until the work is done, so callers may capture locals by reference. Calling it from
    // the tap thread itself would deadlock.
    QMetaObject::invokeMethod(m_context, work, Qt::BlockingQueuedConnection);
}

TapVerdict FakeKeyboardTap::send(const KeyboardEvent& event)
{
    TapVerdict verdict = TapVerdict::pass;
    onTapThread([&] { verdict = m_callback(event); });
    return verdict;
}

void FakeKeyboardTap::disableWithNotice(const QString& reason)
{
    // Cleared before the notice, so the callback already sees the tap disabled.
    m_enabled = false;
    onTapThread([&] { m_disabled(reason); });
}

void FakeKeyboardTap::endLoop()
{
    QMetaObject::invokeMethod(
        m_context, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
}

} // namespace quendle::test
