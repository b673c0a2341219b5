#include "FakeOpenAI.h"

#include <QTest>

namespace quendle::test {

namespace {
constexpr int portTimeoutMs = 180000;
} // namespace

std::unique_ptr<ScriptedHttpServer> fakeOpenAI()
{
    std::unique_ptr<ScriptedHttpServer> server;
    // The caller asserts the port, with the reason.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            server = std::make_unique<ScriptedHttpServer>(Clock::system(), QUENDLE_E2E_OPENAI_PORT);
            return server->port() == QUENDLE_E2E_OPENAI_PORT;
        },
        portTimeoutMs));
    return server;
}

} // namespace quendle::test
