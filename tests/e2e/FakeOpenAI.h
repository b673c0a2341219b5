#pragma once

#include "servers/ScriptedHttpServer.h"
#include "support/ScopedEnvironment.h"

#include <QProcessEnvironment>
#include <optional>

namespace quendle::test {

// A fake OpenAI server of one test on a free port of the loopback interface. The test builds
// of the program call the address that an environment variable names, so test sessions running
// side by side never reach each other's fakes.
class FakeOpenAI {
public:
    ScriptedHttpServer& server() { return m_server; }
    // The given environment with the variable naming this fake, for the program started in it.
    QProcessEnvironment environment(QProcessEnvironment base) const;
    // Names this fake for the test's own process while it lives.
    void nameForThisProcess();

private:
    ScriptedHttpServer m_server;
    std::optional<ScopedEnvironment> m_named;
};

} // namespace quendle::test
