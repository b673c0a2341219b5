#include "OnDeviceSpeech.h"

#include "Platform/Audio/AudioConverter.h"
#include "Platform/Speech/SpeechRecognizer.h"
#include "Support/Log.h"
#include "Transcription/TranscriptionError.h"

#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <qcoro/qcorofuture.h>

namespace quendle {

QString OnDeviceSpeech::Failure::localizedDescription() const
{
    switch (m_kind) {
    case Kind::unsupportedOS:
        return QStringLiteral("the on-device recognizer or its model is not installed");
    case Kind::unsupportedLanguage:
        return QStringLiteral("the on-device recognizer has no model for the spoken languages");
    case Kind::modelUnavailable:
        return QStringLiteral("the recording cannot be brought into the recognizer's format");
    }
    return {};
}

bool OnDeviceSpeech::isSupportedOS()
{
    return SpeechRecognizer::shared()->isInstalled();
}

std::optional<QString> OnDeviceSpeech::locale(
    const SpokenLanguages& languages, const QStringList& preferredLanguages)
{
    QList<QLocale> preferred;
    for (const QString& name : preferredLanguages)
        preferred.append(QLocale(name));
    // Order is priority, since the first candidate the recognizer supports wins. A repeated locale
    // is harmless: it is merely asked about again.
    QList<QLocale> candidates;
    if (languages.automatic) {
        candidates = preferred;
        candidates.append(QLocale(QStringLiteral("ru_RU")));
        candidates.append(QLocale(QStringLiteral("en_US")));
    } else {
        for (const QString& code : languages.picked) {
            const QLocale bare(code);
            const auto regional = std::find_if(preferred.begin(), preferred.end(),
                [&](const QLocale& locale) { return locale.language() == bare.language(); });
            // A picked "en" becomes en_GB when that is the first English entry among the preferred
            // locales, and stays plain "en" when there is none.
            candidates.append(regional != preferred.end() ? *regional : bare);
        }
    }
    const auto recognizer = SpeechRecognizer::shared();
    for (const QLocale& candidate : candidates) {
        // QLocale turns a name it cannot interpret into the C locale, which stands for no spoken
        // language.
        if (candidate.language() == QLocale::C)
            continue;
        if (auto supported = recognizer->supportedLocale(candidate))
            return supported;
    }
    return std::nullopt;
}

std::vector<float> OnDeviceSpeech::converted(const std::vector<float>& samples, double sampleRate)
{
    // The finite check also catches NaN, which would slip past the comparison with zero.
    if (!std::isfinite(sampleRate) || sampleRate <= 0)
        throw Failure(Failure::Kind::modelUnavailable);
    if (sampleRate == SpeechRecognizer::sampleRate)
        return samples;
    const AudioFormat source { AudioFormat::SampleFormat::float32, sampleRate, 1 };
    const AudioFormat target { AudioFormat::SampleFormat::float32, SpeechRecognizer::sampleRate,
        1 };
    const auto converter = AudioConverter::make(source, target);
    if (!converter)
        throw Failure(Failure::Kind::modelUnavailable);
    const AudioBuffer whole { source, std::as_bytes(std::span(samples)) };
    std::vector<float> output = converter->convert(whole);
    // Flushing ends the stream, and what it returns belongs after the converted samples; without
    // it the end of the recording could be lost.
    const std::vector<float> tail = converter->flush();
    output.insert(output.end(), tail.begin(), tail.end());
    return output;
}

QCoro::Task<QString> OnDeviceSpeech::transcribe(std::vector<float> samples, double sampleRate,
    SpokenLanguages languages, [[maybe_unused]] QStringList vocabulary, CancelToken token)
{
    const auto recognizer = SpeechRecognizer::shared();
    if (!recognizer->isInstalled())
        throw Failure(Failure::Kind::unsupportedOS);
    const auto chosen = locale(languages, SpokenLanguages::preferredLanguages());
    if (!chosen)
        throw Failure(Failure::Kind::unsupportedLanguage);
    auto input = std::make_shared<const std::vector<float>>(converted(samples, sampleRate));
    if (token.isCancelled())
        throw TranscriptionError::cancelled();

    const QString recognizerLocale = *chosen;
    QFuture<std::optional<QStringList>> running
        = QtConcurrent::run([recognizer, recognizerLocale, input, token] {
              return recognizer->recognize(
                  recognizerLocale, *input, [&token] { return token.isCancelled(); });
          });
    const std::optional<QStringList> words = co_await running;
    if (token.isCancelled())
        throw TranscriptionError::cancelled();
    if (!words)
        throw Failure(Failure::Kind::unsupportedOS);
    co_return words->join(u' ');
}

void OnDeviceSpeech::prepare(const SpokenLanguages& languages)
{
    // A recognizer that is not installed is passed over without a log line here; transcribe()
    // reports it by throwing.
    if (isSupportedOS() && !locale(languages, SpokenLanguages::preferredLanguages())) {
        dictationLog().log(
            QStringLiteral("on-device model not prepared: %1")
                .arg(Failure(Failure::Kind::unsupportedLanguage).localizedDescription()));
    }
}

} // namespace quendle
