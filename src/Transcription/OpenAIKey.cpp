/*
 * Fetches the key through the caller's provider, turns an unusable one into a TranscriptionError
 * and formats a usable one for the request header. authorization repeats none of the checks in
 * read, so a key has to pass through read first.
 */
#include "OpenAIKey.h"

#include "Transcription/OpenAIErrorMapping.h"
#include "Transcription/TranscriptionError.h"

#include <algorithm>

namespace quendle {

bool OpenAIKey::holdsControlCharacter(const QString& key)
{
    return std::any_of(key.begin(), key.end(),
        [](QChar character) { return character.category() == QChar::Other_Control; });
}

QCoro::Task<QString> OpenAIKey::read(Provider provider)
{
    std::optional<QString> key;
    try {
        key = co_await provider();
    } catch (const std::exception& error) {
        throw TranscriptionError::unexpected(Error::describe(error));
    }
    if (!key || key->isEmpty())
        throw TranscriptionError::missingAPIKey();
    if (holdsControlCharacter(*key))
        throw TranscriptionError::invalidAPIKey();
    co_return *key;
}

QByteArray OpenAIKey::authorization(const QString& key)
{
    return "Bearer " + key.toUtf8();
}

} // namespace quendle
