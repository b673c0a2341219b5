#pragma once

#include "Platform/Speech/SpeechRecognizer.h"

namespace quendle {

// Pocketsphinx with Debian's US-English model (pocketsphinx-en-us): English in any region is
// recognized as en-US; no other language has a model. Each recognition loads its own decoder and
// asks whether to stop before each tenth of a second of audio, before the final pass and before
// building the hypothesis. It takes no contextual phrases.
class PocketsphinxRecognizer final : public SpeechRecognizer {
public:
    explicit PocketsphinxRecognizer(
        QString modelFolder = QStringLiteral("/usr/share/pocketsphinx/model/en-us"));

    bool isInstalled() const override;
    std::optional<QString> supportedLocale(const QLocale& locale) const override;
    std::optional<QStringList> recognize(const QString& locale, const std::vector<float>& samples,
        const StopRequested& stopRequested) override;

private:
    QString m_modelFolder;
};

} // namespace quendle
