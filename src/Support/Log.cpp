/*
 * Sends every logger's messages to one process-wide sink, by default the systemd journal together
 * with stderr. log() and error() pass their level to write(), which adds the category and calls
 * the current sink. setSink() swaps that sink for all loggers at once.
 */
#include "Log.h"

#include <cstdio>
#include <mutex>
#include <systemd/sd-journal.h>

namespace quendle {

const QString Logger::subsystem = QStringLiteral("com.tolmarin.brenvik");

LogSink::~LogSink() = default;

namespace {

class JournalSink final : public LogSink {
public:
    void write(const LogRecord& record) override
    {
        const QByteArray message = record.message.toUtf8();
        const QByteArray category = record.category.toUtf8();
        // Syslog priorities: 3 is an error, 5 a notice.
        const int priority = record.level == LogLevel::Error ? 3 : 5;
        // The text is passed as an argument to %s, so a percent sign in it is not read as a
        // format. The closing nullptr ends the field list.
        sd_journal_send("MESSAGE=%s", message.constData(), "PRIORITY=%d", priority,
            "SYSLOG_IDENTIFIER=quendle", "QUENDLE_SUBSYSTEM=%s", "com.tolmarin.brenvik",
            "QUENDLE_CATEGORY=%s", category.constData(), nullptr);
        std::fprintf(stderr, "quendle [%s]%s %s\n", category.constData(),
            record.level == LogLevel::Error ? " error:" : "", message.constData());
    }
};

std::mutex sinkMutex;

// Callers hold sinkMutex while they use the returned reference.
std::shared_ptr<LogSink>& currentSink()
{
    static std::shared_ptr<LogSink> sink = std::make_shared<JournalSink>();
    return sink;
}

} // namespace

Logger::Logger(QString category)
    : m_category(std::move(category))
{
}

void Logger::log(const QString& message) const
{
    write(LogLevel::Default, message);
}

void Logger::error(const QString& message) const
{
    write(LogLevel::Error, message);
}

void Logger::write(LogLevel level, const QString& message) const
{
    std::shared_ptr<LogSink> sink;
    {
        std::lock_guard lock(sinkMutex);
        // The copy keeps the sink alive if setSink() replaces it meanwhile. Writing happens
        // outside the lock, so a sink may itself log, and its write() may run on several threads
        // at once.
        sink = currentSink();
    }
    sink->write(LogRecord { subsystem, m_category, level, message });
}

void Logger::setSink(std::shared_ptr<LogSink> sink)
{
    std::lock_guard lock(sinkMutex);
    // A null sink brings back a journal sink, so write() always has one to call.
    currentSink() = sink ? std::move(sink) : std::make_shared<JournalSink>();
}

Logger& appLog()
{
    static Logger logger(QStringLiteral("app"));
    return logger;
}

Logger& dictationLog()
{
    static Logger logger(QStringLiteral("dictation"));
    return logger;
}

Logger& updateLog()
{
    static Logger logger(QStringLiteral("update"));
    return logger;
}

} // namespace quendle
