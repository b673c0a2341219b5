#pragma once

#include "Support/Clock.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <chrono>

namespace quendle {

// One HTTP request as a client builds it for HttpSession::send.
struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    // Sent as given, in this order, after Qt's own (Host, Content-Length, Connection, ...).
    QList<QPair<QByteArray, QByteArray>> headers;
    // Sent with Content-Length; a GET without a body sends none.
    QByteArray body;
    // The request fails as timed out once this long passes with no progress at all: no byte
    // sent, no byte or header received. A large upload on a slow link is therefore not cut.
    Duration timeout = std::chrono::seconds(60);

    // The longest the whole exchange may take however steadily it progresses, so that a server
    // that trickles its answer a byte at a time cannot hold the request for good: twice the
    // no-progress timeout, and as long again as the body takes at a poor uplink's rate.
    Duration overallTimeout() const
    {
        const Duration sending
            = Duration(std::chrono::seconds(body.size())) / slowestUplinkBytesPerSecond;
        return 2 * timeout + sending;
    }
    static constexpr qint64 slowestUplinkBytesPerSecond = 64 * 1024;
};

} // namespace quendle
