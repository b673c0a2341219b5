/*
 * Keeps log records in memory behind a mutex, so threads may write while a test reads. The queries
 * search a copy taken by records(), so logging is not held up meanwhile. install() gives one sink
 * to both the Logger and the caller, and the scoped capture ends by setting a null sink.
 */
#include "CapturingLogSink.h"

namespace quendle::test {

std::shared_ptr<CapturingLogSink> CapturingLogSink::install()
{
    auto sink = std::make_shared<CapturingLogSink>();
    Logger::setSink(sink);
    return sink;
}

CapturingLogSink::~CapturingLogSink() = default;

void CapturingLogSink::write(const LogRecord& record)
{
    std::lock_guard lock(m_mutex);
    m_records.append(record);
}

QList<LogRecord> CapturingLogSink::records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

QStringList CapturingLogSink::messages() const
{
    QStringList result;
    for (const LogRecord& record : records())
        result.append(record.message);
    return result;
}

// The text must equal the whole message, and the level must match in the same record.
bool CapturingLogSink::contains(const QString& message, LogLevel level) const
{
    for (const LogRecord& record : records()) {
        if (record.message == message && record.level == level)
            return true;
    }
    return false;
}

bool CapturingLogSink::anyLineContains(const QString& text) const
{
    for (const LogRecord& record : records()) {
        if (record.message.contains(text))
            return true;
    }
    return false;
}

void CapturingLogSink::clear()
{
    std::lock_guard lock(m_mutex);
    m_records.clear();
}

ScopedLogCapture::ScopedLogCapture()
    : m_sink(CapturingLogSink::install())
{
}

ScopedLogCapture::~ScopedLogCapture()
{
    Logger::setSink(nullptr);
}

} // namespace quendle::test
