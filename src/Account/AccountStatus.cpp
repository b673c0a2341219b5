/*
 * Turns the JSON of the account answer into an AccountStatus, or into nothing when a part of it
 * does not decode. The byte overload parses the body and hands it to the reader overload, which
 * takes the email itself and passes the two nested objects through decodeNested() to their own
 * decoders.
 */
#include "AccountStatus.h"

#include "Account/ServerDecoder.h"
#include "Support/JsonReader.h"

namespace quendle {

namespace {

std::optional<AccountStatus::MonthlyUsage> decodeUsage(const JsonReader& reader)
{
    const auto seconds = reader.integer(QStringLiteral("seconds_used")).required();
    const auto resetsAt = ServerDecoder::date(reader, QStringLiteral("resets_at")).required();
    if (!seconds || !resetsAt)
        return std::nullopt;
    return AccountStatus::MonthlyUsage { *seconds, *resetsAt };
}

std::optional<AccountStatus::Transcription> decodeTranscription(const JsonReader& reader)
{
    using Mode = AccountStatus::Transcription::Mode;
    const auto rawMode = reader.string(QStringLiteral("mode")).required();
    // A missing mode, or one that fromRaw() rejects, fails the whole status instead of falling
    // back to cloud.
    const std::optional<Mode> mode = rawMode ? Mode::fromRaw(*rawMode) : std::nullopt;
    // Kept as a field, not reduced to an optional at once, so the test below can reject a
    // malformed date while still accepting a missing one.
    const JsonField<QDateTime> until = ServerDecoder::date(reader, QStringLiteral("until"));
    const auto prepare = reader.boolean(QStringLiteral("prepare_on_device")).required();
    if (!mode || !until.isValidOptional() || !prepare)
        return std::nullopt;
    return AccountStatus::Transcription { *mode, until.optional(), *prepare };
}

// An optional nested object: absent or null is fine, anything else must decode.
template <typename T, typename Decode>
bool decodeNested(
    const JsonReader& reader, const QString& key, std::optional<T>& out, Decode decode)
{
    const JsonField<QJsonObject> field = reader.object(key);
    if (field.isAbsentOrNull())
        return true;
    if (!field.isPresent())
        return false;
    out = decode(JsonReader(field.value));
    // The caller must go by this result and not by `out`, which is empty after a failed decode
    // just as it is for an absent object.
    return out.has_value();
}

} // namespace

std::optional<AccountStatus> AccountStatus::decode(const JsonReader& reader)
{
    AccountStatus status;
    const auto email = reader.string(QStringLiteral("email")).required();
    if (!email)
        return std::nullopt;
    status.email = *email;
    if (!decodeNested(reader, QStringLiteral("monthly_usage"), status.monthlyUsage, decodeUsage))
        return std::nullopt;
    if (!decodeNested(
            reader, QStringLiteral("transcription"), status.transcription, decodeTranscription))
        return std::nullopt;
    return status;
}

std::optional<AccountStatus> AccountStatus::decode(const QByteArray& body)
{
    const std::optional<JsonReader> reader = ServerDecoder::object(body);
    return reader ? decode(*reader) : std::nullopt;
}

std::optional<QDateTime> AccountStatus::onDeviceUntil() const
{
    // A date sent along with cloud mode is ignored. On-device mode without a date gives nothing
    // too, so an empty result does not prove cloud mode.
    if (!transcription || transcription->mode != Transcription::Mode::onDevice)
        return std::nullopt;
    return transcription->until;
}

} // namespace quendle
