#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quendle {

// The on-device speech recognizer: which locales it has a model for, and one pass over a whole
// recording at its own sample rate.
class SpeechRecognizer {
public:
    static constexpr double sampleRate = 16000;

    virtual ~SpeechRecognizer();

    // The recognizer and its models are on this machine.
    virtual bool isInstalled() const = 0;
    // The recognizer's locale (BCP 47) equivalent to `locale`, or none without a model for it.
    virtual std::optional<QString> supportedLocale(const QLocale& locale) const = 0;
    // Asked on the recognizing thread before each small step of the work; true once nobody
    // waits for the words any more.
    using StopRequested = std::function<bool()>;

    // The words of the final hypothesis for mono samples at sampleRate, in order; empty for
    // silence. Runs on any thread, one call at a time per object. Once `stopRequested` answers
    // true it returns with no words, taking no further step: neither more audio nor the final
    // pass. Nothing when the recognizer cannot start.
    virtual std::optional<QStringList> recognize(const QString& locale,
        const std::vector<float>& samples, const StopRequested& stopRequested)
        = 0;

    // Pocketsphinx with its US-English model by default; tests install their own. Null
    // restores the default.
    static std::shared_ptr<SpeechRecognizer> shared();
    static void setShared(std::shared_ptr<SpeechRecognizer> recognizer);
};

} // namespace quendle
