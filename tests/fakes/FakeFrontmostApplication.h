/*
 * Reports whatever identifier the test last put in `current`, and no value before that.
 */
#pragma once

#include "Platform/Workspace/FrontmostApplication.h"

namespace quendle::test {

class FakeFrontmostApplication final : public FrontmostApplication {
public:
    std::optional<QString> current;
    std::optional<QString> identifier() override { return current; }
};

} // namespace quendle::test
