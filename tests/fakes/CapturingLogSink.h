#pragma once

#include "Support/Log.h"

#include <QList>
#include <memory>
#include <mutex>

namespace quendle::test {

// Collects every log line while it is installed; installs itself on creation and puts the
// program's sink back when the scope ends.
class CapturingLogSink final : public LogSink {
public:
    static std::shared_ptr<CapturingLogSink> install();
    ~CapturingLogSink() override;

    void write(const LogRecord& record) override;
    QList<LogRecord> records() const;
    QStringList messages() const;
    bool contains(const QString& message, LogLevel level) const;
    // True when any line, of any category, holds `text` anywhere (to prove a secret is absent).
    bool anyLineContains(const QString& text) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QList<LogRecord> m_records;
};

// Keeps a capturing sink installed for a test's scope.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    CapturingLogSink& operator*() { return *m_sink; }
    CapturingLogSink* operator->() { return m_sink.get(); }

private:
    std::shared_ptr<CapturingLogSink> m_sink;
};

} // namespace quendle::test
