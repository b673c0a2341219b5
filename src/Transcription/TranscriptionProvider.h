#pragma once

#include "Support/Cancellation.h"
#include "Transcription/TranscriptionHint.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

namespace quendle {

// Turns one recording into text; the pipeline holds whichever back end it was given for one
// dictation. Implementations throw TranscriptionError, and `cancelled` once `token` is
// cancelled (a request in flight is aborted at once). Called on the main thread; parameters
// are taken by value because the coroutine outlives the caller's expression.
class TranscriptionProvider {
public:
    virtual ~TranscriptionProvider() = default;

    // `audio` is the whole recording as one WAV file (16-bit mono PCM at 16 kHz).
    virtual QCoro::Task<QString> transcribe(
        QByteArray audio, TranscriptionHint hint, CancelToken token)
        = 0;
};

} // namespace quendle
