#pragma once

#include <QTest>
#include <chrono>

namespace quendle::test {

// Serves the event loop until `condition` holds, for at most `timeout`. It sleeps between
// looks, so a long wait leaves the processor to the programs it waits for.
template <typename Condition> bool waitUntil(Condition condition, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor(condition, int(timeout.count()));
}

} // namespace quendle::test
