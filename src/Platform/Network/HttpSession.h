#pragma once

#include "Platform/Network/HttpRequest.h"
#include "Platform/Network/HttpResult.h"
#include "Support/Cancellation.h"
#include "Support/Clock.h"

#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace quendle {

// The HTTP client of one API client, over a QNetworkAccessManager of its own: no cache, no
// cookies kept or sent, redirects never followed (a 3xx is answered as a status). Lives on the
// thread that made it (the main thread) and is used from there; Qt does the transfer on its
// own thread. Neither the session nor its results ever log a header.
class HttpSession {
public:
    explicit HttpSession(Clock& clock = Clock::system());
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Sends one request and waits for its whole answer. Cancelling `token` aborts the request
    // in flight at once (kind `cancelled`); an already cancelled token sends nothing. The
    // no-progress timeout runs on the session's Clock. Never throws for a failed transfer.
    QCoro::Task<HttpResult> send(HttpRequest request, CancelToken token = {});

    Clock& clock() const { return m_clock; }

private:
    Clock& m_clock;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace quendle
