#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <optional>

namespace quendle {

// What became of one HttpSession::send: an HTTP answer (a status, whatever it is, with its
// headers and body), or a transport failure without one.
struct HttpResult {
    // Why no HTTP answer arrived.
    struct TransportError {
        enum class Kind {
            none,
            // Our own CancelToken ended the request; never reported as a network failure.
            cancelled,
            // No progress for the request's timeout, measured on the session's Clock.
            timedOut,
            // Qt Network failed: `code` and `description` say how.
            network,
        };
        Kind kind = Kind::none;
        QNetworkReply::NetworkError code = QNetworkReply::NoError;
        QString description;
        // No connection could be made or kept while the machine had no usable network: it is
        // offline, whatever the code says (Qt 6 reports that with the codes of any other
        // connection failure).
        bool machineOffline = false;
    };

    // Present when the server answered with a status line, 3xx and error statuses included
    // (redirects are never followed). A status is an answer even where Qt also reports an
    // error for it (a 401, a 503); only a transfer that broke before the answer was whole
    // counts as a transport failure.
    std::optional<int> status;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    TransportError transport;

    bool isHttpResponse() const
    {
        return status.has_value() && transport.kind == TransportError::Kind::none;
    }
    bool failedInTransport() const { return transport.kind != TransportError::Kind::none; }

    // The first header of that name, matched without regard to case.
    std::optional<QByteArray> header(QByteArrayView name) const
    {
        for (const auto& [key, value] : headers) {
            if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return std::nullopt;
    }
};

} // namespace quendle
