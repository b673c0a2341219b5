#include "TranscriptText.h"

#include "Transcription/TranscriptionError.h"

#include <algorithm>

namespace quendle {

namespace {

bool actsOnTheTarget(QChar character)
{
    const char16_t unit = character.unicode();
    if (unit == u'\n' || unit == u'\t')
        return false;
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

} // namespace

QString TranscriptText::withoutControls(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), actsOnTheTarget))
        return text;
    QString kept = text;
    kept.removeIf(actsOnTheTarget);
    return kept;
}

void TranscriptText::checkFitsTheAudio(const QString& transcript, double seconds)
{
    const double counted = std::max(seconds, shortestCountedSeconds);
    if (double(transcript.size()) > counted * double(charactersPerSecond))
        throw TranscriptionError::unexpected(
            QStringLiteral("the transcript is far longer than the recording"));
}

} // namespace quendle
