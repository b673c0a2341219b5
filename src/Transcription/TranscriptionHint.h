#pragma once

#include <QStringList>

namespace quendle {

// What a transcription provider may use besides the audio.
struct TranscriptionHint {
    // The user's names and terms, in stored order.
    QStringList vocabulary;
    // SpokenLanguages::apiCodes(): empty for automatic detection, else one or two codes.
    QStringList languages;

    bool operator==(const TranscriptionHint&) const = default;
};

} // namespace quendle
