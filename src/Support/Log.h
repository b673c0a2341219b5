#pragma once

#include <QString>
#include <memory>

namespace quendle {

enum class LogLevel { Default, Error };

struct LogRecord {
    QString subsystem;
    QString category;
    LogLevel level = LogLevel::Default;
    QString message;
};

// Where log lines go: the journal and stderr in the program, a capturing sink in tests.
class LogSink {
public:
    virtual ~LogSink();
    virtual void write(const LogRecord& record) = 0;
};

// One category of the program's log subsystem. Messages are short lower-case sentences with
// their values already filled in; a secret never goes into one. Safe from any thread.
class Logger {
public:
    explicit Logger(QString category);

    void log(const QString& message) const;
    void error(const QString& message) const;
    const QString& category() const { return m_category; }

    static const QString subsystem;
    // Replaces the sink of every logger; null puts the journal-and-stderr sink back.
    static void setSink(std::shared_ptr<LogSink> sink);

private:
    void write(LogLevel level, const QString& message) const;
    QString m_category;
};

Logger& appLog();
Logger& dictationLog();
Logger& updateLog();

} // namespace quendle
