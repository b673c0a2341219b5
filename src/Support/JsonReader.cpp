/*
 * Reads typed values from one JSON object without coercing them. Each reader hands read() a
 * converter that returns nothing for a value of another type, and read() turns the lookup into
 * absent, null, wrong type or present. Failures are reported through the returned value, so
 * callers decide which ones matter.
 */
#include "JsonReader.h"

#include <QJsonDocument>
#include <cmath>

namespace quendle {

namespace {

// For {"a": null, "b": 3}, the string "a" is Null, "b" is WrongType and "c" is Absent. Null is
// tested before the converter, which would report it as a wrong type.
template <typename T, typename Convert>
JsonField<T> read(const QJsonObject& object, const QString& key, Convert convert)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd())
        return { JsonPresence::Absent, {} };
    if (found->isNull())
        return { JsonPresence::Null, {} };
    std::optional<T> value = convert(*found);
    if (!value)
        return { JsonPresence::WrongType, {} };
    return { JsonPresence::Present, std::move(*value) };
}

} // namespace

JsonReader::JsonReader(QJsonObject object)
    : m_object(std::move(object))
{
}

std::optional<JsonReader> JsonReader::parseObject(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // An array can parse without error too, so the object test is needed as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return JsonReader(document.object());
}

JsonField<QString> JsonReader::string(const QString& key) const
{
    return read<QString>(m_object, key, [](const QJsonValue& v) -> std::optional<QString> {
        // toString() gives an empty string for other types, which would look like a real value
        // without this test.
        if (!v.isString())
            return std::nullopt;
        return v.toString();
    });
}

JsonField<bool> JsonReader::boolean(const QString& key) const
{
    return read<bool>(m_object, key, [](const QJsonValue& v) -> std::optional<bool> {
        if (!v.isBool())
            return std::nullopt;
        return v.toBool();
    });
}

JsonField<double> JsonReader::number(const QString& key) const
{
    return read<double>(m_object, key, [](const QJsonValue& v) -> std::optional<double> {
        if (!v.isDouble())
            return std::nullopt;
        return v.toDouble();
    });
}

JsonField<qint64> JsonReader::integer(const QString& key) const
{
    return read<qint64>(m_object, key, [](const QJsonValue& v) -> std::optional<qint64> {
        if (!v.isDouble())
            return std::nullopt;
        // Integers that Qt stores as 64-bit are taken directly, since a double would round large
        // ones: 9007199254740993 would turn into 9007199254740992.
        const QVariant variant = v.toVariant();
        if (variant.typeId() == QMetaType::LongLong)
            return variant.toLongLong();
        const double d = v.toDouble();
        // A number held as a double passes only when finite, whole and at most 2^53 in size, the
        // range in which a double holds every integer exactly. So 2.5 is WrongType.
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.007199254740992e15)
            return std::nullopt;
        return static_cast<qint64>(d);
    });
}

JsonField<QJsonObject> JsonReader::object(const QString& key) const
{
    return read<QJsonObject>(m_object, key, [](const QJsonValue& v) -> std::optional<QJsonObject> {
        if (!v.isObject())
            return std::nullopt;
        return v.toObject();
    });
}

JsonField<QJsonArray> JsonReader::array(const QString& key) const
{
    return read<QJsonArray>(m_object, key, [](const QJsonValue& v) -> std::optional<QJsonArray> {
        if (!v.isArray())
            return std::nullopt;
        return v.toArray();
    });
}

JsonField<QStringList> JsonReader::stringArray(const QString& key) const
{
    return read<QStringList>(m_object, key, [](const QJsonValue& v) -> std::optional<QStringList> {
        if (!v.isArray())
            return std::nullopt;
        QStringList strings;
        for (const QJsonValue& element : v.toArray()) {
            // One element of another type rejects the whole array: ["a", 1] is WrongType, while []
            // is present and empty.
            if (!element.isString())
                return std::nullopt;
            strings.append(element.toString());
        }
        return strings;
    });
}

} // namespace quendle
