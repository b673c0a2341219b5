#pragma once

#include <gtest/gtest.h>

namespace quendle::test {

// A test that needs a machine without a network runs itself again in a child process inside a
// network namespace of its own, in which only loopback is up (unshare --net; the tests run as
// root). Nothing sent there can leave the machine.
//
//     if (!OwnNetwork::isInside()) {
//         EXPECT_TRUE(OwnNetwork::runThisTestInside());
//         return;
//     }
//     ... the test itself ...
class OwnNetwork {
public:
    static bool isInside();
    // Success when the test passed inside; otherwise what it printed there.
    static ::testing::AssertionResult runThisTestInside();
};

} // namespace quendle::test
