/*
 * Turns answer bodies into checked values: a reader over one JSON object, a test for well-formed
 * JSON, and UTC dates built from millisecond numbers.
 */
#include "ServerDecoder.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <cmath>

namespace quendle {

std::optional<JsonReader> ServerDecoder::object(const QByteArray& body)
{
    return JsonReader::parseObject(body);
}

bool ServerDecoder::isJson(const QByteArray& body)
{
    // Qt accepts only objects and arrays at the top; a bare scalar is valid JSON too.
    QJsonParseError error;
    // In brackets a bare 5 parses as [5]; the size test then turns away an empty body and "1,2",
    // which give zero and two elements.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]", &error);
    return error.error == QJsonParseError::NoError && wrapped.array().size() == 1;
}

JsonField<QDateTime> ServerDecoder::date(const JsonReader& reader, const QString& key)
{
    const JsonField<double> number = reader.number(key);
    // A missing or mistyped number hands its own presence on, so callers can tell the two apart.
    if (!number.isPresent())
        return { number.presence, {} };
    if (!std::isfinite(number.value))
        return { JsonPresence::WrongType, {} };
    return { JsonPresence::Present, dateFromMilliseconds(number.value) };
}

QDateTime ServerDecoder::dateFromMilliseconds(double milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(std::llround(milliseconds), QTimeZone::utc());
}

} // namespace quendle
