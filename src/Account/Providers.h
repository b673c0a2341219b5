#pragma once

#include "Polish/PolishProvider.h"
#include "Transcription/TranscriptionProvider.h"

#include <QString>
#include <memory>

namespace quendle {

// The transcription and polish providers of the current service mode, built afresh for every
// dictation so that a changed mode or key applies at once.
class Providers {
public:
    Providers() = delete;

    static std::unique_ptr<TranscriptionProvider> transcription();
    // Null only in own-key mode when the prompt templates in `templateFolder` cannot be read.
    static std::unique_ptr<PolishProvider> polisher(
        const QString& templateFolder = QStringLiteral(":/"));
};

} // namespace quendle
