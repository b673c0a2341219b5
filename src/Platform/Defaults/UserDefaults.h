#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <mutex>
#include <optional>

namespace quendle {

// The per-user defaults store: one JSON object from key to value in
// $XDG_CONFIG_HOME/com.tolmarin.brenvik/defaults.json, written atomically. Booleans, numbers,
// strings and arrays are plain JSON; a data value is {"base64": "..."}, a date is
// {"date": milliseconds since 1970 UTC}. A file that another process or the user changed is read
// again on the next call. A file that cannot be read (malformed, not a regular file, larger than
// `maxFileBytes`) counts as empty and is moved aside before the first write. A write that fails
// (a full disk) leaves the file and the values as they were, and is logged. Safe from any
// thread.
class UserDefaults {
public:
    // Far above any real settings file, far below what would strain the memory.
    static constexpr qint64 maxFileBytes = qint64(16) << 20;

    explicit UserDefaults(QString filePath);

    // The program's store.
    static UserDefaults& standard();
    static QString standardFilePath();

    const QString& filePath() const { return m_filePath; }

    bool contains(const QString& key) const;
    // The stored value as a QVariant: bool, double, QString, QVariantList, QByteArray (data) or
    // QDateTime (date); invalid when absent.
    QVariant object(const QString& key) const;
    // No value when absent or not a string.
    std::optional<QString> string(const QString& key) const;
    // Absent: false. A number: true when non-zero. A string: true for "true", "yes" or a
    // non-zero number. Anything else: false.
    bool boolean(const QString& key) const;
    // Absent or not convertible: 0. A number as stored, a Boolean as 1 or 0, a string that
    // parses as a number as that number.
    double doubleValue(const QString& key) const;
    // No value when absent or not a number (a Boolean or a string is not one).
    std::optional<double> number(const QString& key) const;
    // No value when absent or not an array whose every element is a string.
    std::optional<QStringList> stringArray(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringArray(const QString& key, const QStringList& value);
    void setData(const QString& key, const QByteArray& value);
    void setDate(const QString& key, const QDateTime& value);
    void remove(const QString& key);

private:
    QString m_filePath;
    mutable std::mutex m_mutex;
    // The implementation keeps the parsed file and its stamp here.
    struct Cache;
    mutable std::shared_ptr<Cache> m_cache;

    // All expect m_mutex held.
    const Cache& current() const;
    void write(const QString& key, const std::optional<QJsonValue>& value);
    // A file that could not be read is kept, under a name that says so and when, before
    // anything is written in its place. False when it could not be moved.
    bool moveUnreadableFileAside() const;
    QString unreadableCopyPath(const QDateTime& when) const;
};

} // namespace quendle
