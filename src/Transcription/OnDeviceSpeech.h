#pragma once

#include "Support/Cancellation.h"
#include "Support/Error.h"
#include "Transcription/SpokenLanguages.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace quendle {

// Transcription on this machine, for the on-device periods, with the shared SpeechRecognizer
// (pocketsphinx): a recognition locale from the spoken languages, the samples brought to the
// recognizer's rate, one pass over the whole recording off the main thread, and the final
// words joined with spaces.
class OnDeviceSpeech {
public:
    OnDeviceSpeech() = delete;

    // No user sentence of its own: the coordinator turns it into a TranscriptionError.
    class Failure : public Error {
    public:
        enum class Kind {
            // The recognizer or its model is not installed (no network can fetch a package).
            unsupportedOS,
            // No candidate locale has a model.
            unsupportedLanguage,
            // The audio cannot be brought into the recognizer's format.
            modelUnavailable,
        };
        explicit Failure(Kind kind)
            : m_kind(kind)
        {
        }
        Kind kind() const { return m_kind; }
        QString localizedDescription() const override; // for the log, not translated
        bool operator==(const Failure& other) const { return m_kind == other.m_kind; }

    private:
        Kind m_kind;
    };

    static bool isSupportedOS();

    // Throws Failure, or TranscriptionError::cancelled once `token` is cancelled (the
    // recognition stops at its next step: a tenth of a second of audio, or the end of a final
    // pass already under way). The vocabulary is not used: the recognizer takes no contextual
    // phrases.
    static QCoro::Task<QString> transcribe(std::vector<float> samples, double sampleRate,
        SpokenLanguages languages, QStringList vocabulary, CancelToken token = {});

    // The recognizer needs no download; this only checks that the languages have a model and
    // logs "on-device model not prepared: …" when they have none.
    static void prepare(const SpokenLanguages& languages);

    // The recognizer's locale for these languages: with automatic detection the preferred
    // locales, then ru-RU and en-US; otherwise each picked code, as the first preferred locale of
    // that language or as the bare code.
    static std::optional<QString> locale(
        const SpokenLanguages& languages, const QStringList& preferredLanguages);

    // The samples at the recognizer's rate; Failure modelUnavailable when they cannot be
    // converted.
    static std::vector<float> converted(const std::vector<float>& samples, double sampleRate);
};

} // namespace quendle
