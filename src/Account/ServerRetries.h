#pragma once

#include "Support/Cancellation.h"
#include "Support/Clock.h"
#include "Transcription/RetryPolicy.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace quendle {

// The attempt loop of the service-backed providers: a ServerError of an attempt becomes the
// dictation error it stands for, with the wait the service asked for; any other error passes
// through unchanged.
class ServerRetries {
public:
    ServerRetries() = delete;

    using Operation = std::function<QCoro::Task<QString>()>;

    static QCoro::Task<QString> run(
        RetryPolicy policy, Clock& clock, CancelToken token, Operation operation);
};

} // namespace quendle
