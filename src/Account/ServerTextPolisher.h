#pragma once

#include "Account/ServerAPI.h"
#include "Polish/PolishProvider.h"
#include "Transcription/RetryPolicy.h"

#include <QJsonObject>

namespace quendle {

// Polishing by the Quendle service.
class ServerTextPolisher final : public PolishProvider {
public:
    ServerTextPolisher(ServerAPI api, RetryPolicy retryPolicy = {}, Clock& clock = Clock::system());

    QCoro::Task<QString> polish(QString text, PolishContext context, CancelToken token) override;

    // The JSON body for an already trimmed transcript.
    static QJsonObject body(const QString& trimmedText, const PolishContext& context);

private:
    ServerAPI m_api;
    RetryPolicy m_retryPolicy;
    Clock* m_clock;
};

} // namespace quendle
