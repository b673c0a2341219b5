#include "Update/UpdateDownload.h"

#include "Update/Updater.h"
#include "fakes/VirtualClock.h"
#include "servers/ScriptedHttpServer.h"
#include "support/TaskWait.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::test;
using namespace std::chrono_literals;

namespace {

struct Outcome {
    QByteArray written;
    QString failure; // empty when the download succeeded
};

class UpdateDownloadTest : public ::testing::Test {
protected:
    Outcome download(ScriptedAnswer answer, qint64 cap)
    {
        server.enqueue(std::move(answer));
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        auto task = UpdateDownload::get(network, clock,
            server.baseUrl().resolved(QUrl(QStringLiteral("/download/a.zip"))), sink, cap, 60s);
        EXPECT_TRUE(runOnVirtualClock(task, clock, server, 300));
        Outcome outcome;
        try {
            resultOf(task);
        } catch (const Error& error) {
            outcome.failure = error.localizedDescription();
        }
        outcome.written = sink.data();
        return outcome;
    }

    VirtualClock clock;
    ScriptedHttpServer server { clock };
    std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
};

// The body goes to the device as it arrives; a cap, a status other than 200, a stall and a
// broken connection each fail the download.
TEST_F(UpdateDownloadTest, StreamsTheBodyWithinItsCap)
{
    const QByteArray body(10'000, 'z');
    ScriptedAnswer trickled = ScriptedAnswer::json(200, body);
    trickled.behaviour = ScriptedAnswer::Behaviour::trickle;
    trickled.pieces = 5;
    trickled.delay = 50s; // less than the timeout each, more than it together
    ScriptedAnswer brokenOff = ScriptedAnswer::json(200, body);
    brokenOff.behaviour = ScriptedAnswer::Behaviour::closeMidBody;
    struct Case {
        const char* what;
        ScriptedAnswer answer;
        qint64 cap;
        QString failure;
        bool keepsBody;
    };
    const Case cases[] = {
        { "exactly the cap", ScriptedAnswer::json(200, body), 10'000, {}, true },
        { "slow but steady", trickled, 10'000, {}, true },
        { "one byte over the cap", ScriptedAnswer::json(200, body), 9'999, "tooLarge", false },
        { "not found", ScriptedAnswer::json(404, "missing"), 10'000, "badResponse", false },
        { "a redirect", ScriptedAnswer::json(302, {}, { { "Location", "/elsewhere" } }), 10'000,
            "badResponse", false },
        { "no answer", ScriptedAnswer::stalled(), 10'000, "The request timed out.", false },
        { "broken off", brokenOff, 10'000, "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = download(c.answer, c.cap);
        if (c.keepsBody) {
            EXPECT_EQ(outcome.failure, QString());
            EXPECT_EQ(outcome.written, body);
        } else {
            EXPECT_FALSE(outcome.failure.isEmpty());
            if (!c.failure.isEmpty()) {
                EXPECT_EQ(outcome.failure, c.failure);
            }
            EXPECT_LE(outcome.written.size(), c.cap);
        }
    }
}

} // namespace
