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
    Outcome download(ScriptedAnswer answer, UpdateDownload::Bounds bounds)
    {
        server.enqueue(std::move(answer));
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        auto task = UpdateDownload::get(network, clock,
            server.baseUrl().resolved(QUrl(QStringLiteral("/download/a.zip"))), sink, bounds);
        const Duration started = clock.monotonicNow();
        EXPECT_TRUE(runOnVirtualClock(task, clock, server, 600));
        took = clock.monotonicNow() - started;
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
    Duration took {}; // virtual time the last download took
    ScriptedHttpServer server { clock };
    std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
};

// The body goes to the device as it arrives; a cap, a status other than 200, a stall, a broken
// connection, the bound of the whole transfer and a rate below the floor each fail the download.
TEST_F(UpdateDownloadTest, StreamsTheBodyWithinItsBounds)
{
    const QByteArray body(10'000, 'z');
    const auto trickle = [&](qsizetype size, Duration every) {
        ScriptedAnswer answer = ScriptedAnswer::json(200, body.left(size));
        answer.behaviour = ScriptedAnswer::Behaviour::trickle;
        answer.pieces = int(size);
        answer.delay = every;
        return answer;
    };
    ScriptedAnswer steady = ScriptedAnswer::json(200, body);
    steady.behaviour = ScriptedAnswer::Behaviour::trickle;
    steady.pieces = 5;
    steady.delay = 50s; // less than the stall bound each, more than it together
    ScriptedAnswer brokenOff = ScriptedAnswer::json(200, body);
    brokenOff.behaviour = ScriptedAnswer::Behaviour::closeMidBody;
    const UpdateDownload::Bounds plain { 10'000, 60s, std::nullopt, 0 };
    const UpdateDownload::Bounds withinAMinute { 10'000, 20s, 60s, 0 };
    const UpdateDownload::Bounds floored { 10'000, 60s, std::nullopt, 2'000 };
    struct Case {
        const char* what;
        ScriptedAnswer answer;
        UpdateDownload::Bounds bounds;
        QString failure;
        bool keepsBody;
        Duration atMost; // of virtual time
    };
    const Case cases[] = {
        { "exactly the cap", ScriptedAnswer::json(200, body), plain, {}, true, 1s },
        { "slow but steady", steady, plain, {}, true, 300s },
        { "steady above the floor", steady, floored, {}, true, 300s },
        { "one byte over the cap", ScriptedAnswer::json(200, body), { 9'999, 60s, {}, 0 },
            "tooLarge", false, 1s },
        { "not found", ScriptedAnswer::json(404, "missing"), plain, "badResponse", false, 1s },
        { "a redirect", ScriptedAnswer::json(302, {}, { { "Location", "/elsewhere" } }), plain,
            "badResponse", false, 1s },
        { "no answer", ScriptedAnswer::stalled(), plain, "The request timed out.", false, 61s },
        { "broken off", brokenOff, plain, "", false, 1s },
        { "a byte every 15 seconds", trickle(64, 15s), withinAMinute, "The request timed out.",
            false, 61s },
        { "a byte every 50 seconds", trickle(64, 50s), floored, "The download is too slow.", false,
            61s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = download(c.answer, c.bounds);
        EXPECT_LE(took, c.atMost);
        if (c.keepsBody) {
            EXPECT_EQ(outcome.failure, QString());
            EXPECT_EQ(outcome.written, body);
        } else {
            EXPECT_FALSE(outcome.failure.isEmpty());
            if (!c.failure.isEmpty()) {
                EXPECT_EQ(outcome.failure, c.failure);
            }
            EXPECT_LE(outcome.written.size(), c.bounds.cap);
        }
    }
}

} // namespace
