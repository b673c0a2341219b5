#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace quendle {

// How a key of a JSON object was found, told apart as a strict decoder needs: a required key
// must be present; an optional one may be absent or null, but never of the wrong type.
enum class JsonPresence { Absent, Null, WrongType, Present };

template <typename T> struct JsonField {
    JsonPresence presence = JsonPresence::Absent;
    T value {};

    bool isPresent() const { return presence == JsonPresence::Present; }
    bool isAbsentOrNull() const
    {
        return presence == JsonPresence::Absent || presence == JsonPresence::Null;
    }
    // A required key: its value, or nothing when it is absent, null or of another type.
    std::optional<T> required() const
    {
        return isPresent() ? std::optional<T>(value) : std::nullopt;
    }
    // An optional key that is valid when absent or null. False only for the wrong type.
    bool isValidOptional() const { return presence != JsonPresence::WrongType; }
    std::optional<T> optional() const { return required(); }
};

// Typed reads of one JSON object's keys.
class JsonReader {
public:
    explicit JsonReader(QJsonObject object);

    // Bytes that hold exactly one JSON object; anything else (an array, a number, bad JSON) is
    // nothing.
    static std::optional<JsonReader> parseObject(const QByteArray& bytes);

    const QJsonObject& object() const { return m_object; }
    bool contains(const QString& key) const { return m_object.contains(key); }

    JsonField<QString> string(const QString& key) const;
    JsonField<bool> boolean(const QString& key) const;
    JsonField<double> number(const QString& key) const;
    // A number with no fractional part that fits a 64-bit integer.
    JsonField<qint64> integer(const QString& key) const;
    JsonField<QJsonObject> object(const QString& key) const;
    JsonField<QJsonArray> array(const QString& key) const;
    // An array whose every element is a string.
    JsonField<QStringList> stringArray(const QString& key) const;

private:
    QJsonObject m_object;
};

} // namespace quendle
