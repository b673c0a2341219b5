#pragma once

#include "Platform/Accessibility/FocusedElement.h"

namespace quendle {

// The focused element over AT-SPI2: the application with an active window, and in that window
// the element whose state is focused, found through its Collection interface (or by walking its
// tree where the toolkit has none, as Qt's). libatspi keeps one timeout for the whole process,
// so it is set before every call.
class AtspiFocusedElement final : public FocusedElement {
public:
    explicit AtspiFocusedElement(Clock& clock = Clock::system());

    std::optional<QString> role(Duration timeout) override;
    bool replaceSelectedText(const QString& text, Duration timeout) override;

private:
    Clock& m_clock;
};

} // namespace quendle
