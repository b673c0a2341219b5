#pragma once

#include "servers/ScriptedHttpServer.h"

#include <memory>

namespace quendle::test {

// The fake OpenAI server on the one port the test builds call. Another test session on this
// machine may be running these tests too: the port is then free again once its case is over.
std::unique_ptr<ScriptedHttpServer> fakeOpenAI();

} // namespace quendle::test
