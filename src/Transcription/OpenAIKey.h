#pragma once

#include "Support/SecretProvider.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

namespace quendle {

// Reads the user's OpenAI key for one transcription, polish or key check; never cached, never
// logged.
class OpenAIKey {
public:
    OpenAIKey() = delete;

    // Reads the current key, or nothing when none is stored. May throw; asked on the main
    // thread at the start of every operation, which goes on when it answers.
    using Provider = SecretProvider;

    // The key exactly as stored (no trimming). Throws TranscriptionError: `unexpected` with the
    // provider's error description when it throws, `missingAPIKey` for no or an empty key, and
    // `invalidAPIKey` for a key holding control characters (which could never be a valid key
    // and would break the header it goes into), before any request is made.
    static QCoro::Task<QString> read(Provider provider);

    // A key with control characters inside (a line break pasted into its middle) can never be
    // valid and would break the header it goes into.
    static bool holdsControlCharacter(const QString& key);

    // The Authorization header value, "Bearer <key>".
    static QByteArray authorization(const QString& key);
};

} // namespace quendle
