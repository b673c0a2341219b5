#pragma once

#include "Platform/Network/HttpRequest.h"
#include "Platform/Network/HttpResult.h"
#include "Support/Cancellation.h"
#include "Support/Clock.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace quendle {

// The HTTP client of one API client, over a QNetworkAccessManager of its own: no cache, no
// cookies kept or sent, redirects never followed (a 3xx is answered as a status). Lives on the
// thread that made it (the main thread) and is used from there; Qt does the transfer on its
// own thread. Neither the session nor its results ever log a header.
//
// Connections are kept for the next request, but only for back-to-back ones (an upload and its
// polish, dictations a few seconds apart): a router or a VPN may forget a flow that carried
// nothing for a while, without a word to either end, and a request sent over it would wait its
// whole timeout for an answer that never comes. Servers close idle connections themselves after
// 5 to 60 seconds, so a shorter bound also keeps a request from racing a server's own close.
//
// Should a request still meet a kept connection that closes before any byte of its answer (the
// server's close crossed it on the way), it is sent once more over a new connection, as HTTP
// clients do. Qt's own silent resending is off: a request is sent at most twice, and one that
// cannot have met a kept connection (the session's first, or the first after an idle pause)
// only once.
class HttpSession {
public:
    // Once no request has run for longer than this, measured on the session's Clock, the next
    // one goes over a new connection.
    static constexpr Duration keptConnectionIdleLimit = std::chrono::seconds(4);

    explicit HttpSession(Clock& clock = Clock::system());
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Sends one request and waits for its whole answer. Cancelling `token` aborts the request
    // in flight at once (kind `cancelled`); an already cancelled token sends nothing. The
    // no-progress timeout and the overall one (HttpRequest::overallTimeout) run on the
    // session's Clock and both end as `timedOut`. Never throws for a failed transfer.
    QCoro::Task<HttpResult> send(HttpRequest request, CancelToken token = {});

    Clock& clock() const { return m_clock; }

private:
    // Closes the kept connections when the session has been idle too long to trust them.
    void dropStaleConnections();
    // Whether a kept connection may carry the next request.
    bool mayReuseConnection() const { return m_inFlight > 0 || m_staleAt.has_value(); }
    // So that the next request opens a new connection; only while nothing is in flight.
    void forgetKeptConnections();
    // One exchange over whichever connection Qt picks, within `overall`; nothing when the
    // connection closed before any byte of the answer arrived.
    QCoro::Task<std::optional<HttpResult>> exchange(
        const HttpRequest& request, CancelToken token, Duration overall);

    // A request on its way, counted for as long as it lasts, however its coroutine ends.
    class InFlight {
    public:
        explicit InFlight(HttpSession& session);
        ~InFlight();
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;

    private:
        HttpSession& m_session;
    };

    Clock& m_clock;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    int m_inFlight = 0;
    // When the connections kept since the last request ended stop being trusted.
    std::optional<MonotonicInstant> m_staleAt;
};

} // namespace quendle
