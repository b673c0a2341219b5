#pragma once

#include "Support/Clock.h"

#include <QString>
#include <optional>

namespace quendle {

// The element that has the keyboard focus in the active application, reached through the
// desktop's accessibility interface. Finding it is bounded by `timeout` as a whole, however many
// applications it asks on the way; each request to the element after that by `timeout` again.
class FocusedElement {
public:
    virtual ~FocusedElement();

    // The element's role name ("text", "terminal", …); none when no element has the focus or
    // the call fails.
    virtual std::optional<QString> role(Duration timeout) = 0;
    // Replaces the element's selected text with `text` (inserts it at the caret when nothing is
    // selected). False when there is no such element or it refuses.
    virtual bool replaceSelectedText(const QString& text, Duration timeout) = 0;
};

} // namespace quendle
