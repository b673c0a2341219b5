#pragma once

#include "Polish/PolishContext.h"
#include "Support/Clock.h"

#include <chrono>
#include <memory>

namespace quendle {

class FocusedElement;

// Where the dictated text goes, read the moment polishing starts: the frontmost application
// (FrontmostApplication::shared()) and the role of its focused element over AT-SPI. Blocks the
// main thread for at most about twice `requestTimeout`, finding the element and asking its role
// being bounded by it each, whichever applications do not answer; nothing is cached.
class AppContextReader {
public:
    AppContextReader() = delete;

    static constexpr Duration requestTimeout = std::chrono::milliseconds(500);

    static PolishContext current(const QStringList& vocabulary, TextStyle style);

    // The focused element to ask; AT-SPI by default, tests install their own. Null restores it.
    static void setFocusedElement(std::shared_ptr<FocusedElement> element);

private:
    static std::optional<QString> focusedRole();
};

} // namespace quendle
