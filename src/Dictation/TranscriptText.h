#pragma once

#include <QString>

namespace quendle {

// What a dictation accepts of the text a transcriber or a polisher sends back: whoever answers
// for the service or the model must never be able to type commands into the user's terminal,
// nor flood the target with far more than was said.
class TranscriptText {
public:
    TranscriptText() = delete;

    // The most characters a recording may be transcribed into, per second of its audio: several
    // times the fastest speech, so that only a broken or hostile answer ever reaches it.
    static constexpr qsizetype charactersPerSecond = 100;
    // Short recordings are allowed as many as this many seconds would be.
    static constexpr double shortestCountedSeconds = 3;

    // The text without the control characters that could act on the target (C0 controls other
    // than the newline and the tab, DEL, C1 controls): an escape sequence then arrives as plain
    // letters, and a terminal's end of bracketed paste cannot be sent.
    static QString withoutControls(const QString& text);

    // Throws the unexpected-answer error when `transcript` is far longer than `seconds` of
    // audio could hold.
    static void checkFitsTheAudio(const QString& transcript, double seconds);
};

} // namespace quendle
