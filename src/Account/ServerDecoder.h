#pragma once

#include "Support/JsonReader.h"

#include <QByteArray>
#include <QDateTime>
#include <optional>

namespace quendle {

// The one way the program reads the service's JSON: keys spelled out by each type, unknown keys
// ignored, and dates as JSON numbers of milliseconds since 1970-01-01 UTC (a date sent as a
// string does not decode).
class ServerDecoder {
public:
    ServerDecoder() = delete;

    // The body as one JSON object; anything else is nothing.
    static std::optional<JsonReader> object(const QByteArray& body);
    // Whether the body is well-formed JSON of any kind.
    static bool isJson(const QByteArray& body);
    static JsonField<QDateTime> date(const JsonReader& reader, const QString& key);
    static QDateTime dateFromMilliseconds(double milliseconds);
};

} // namespace quendle
