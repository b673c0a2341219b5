#pragma once

#include "Polish/PolishContext.h"
#include "Support/Cancellation.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace quendle {

// Rewrites a raw transcript; implementations throw TranscriptionError, and `cancelled` once
// `token` is cancelled. Called on the main thread; parameters by value, as for
// TranscriptionProvider.
class PolishProvider {
public:
    virtual ~PolishProvider() = default;

    virtual QCoro::Task<QString> polish(QString text, PolishContext context, CancelToken token) = 0;
};

} // namespace quendle
