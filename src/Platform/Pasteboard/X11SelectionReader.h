#pragma once

#include "Platform/Pasteboard/PasteboardCopy.h"
#include "Support/Clock.h"

#include <optional>

namespace quendle {

// Reads every format of one X selection ("CLIPBOARD", "PRIMARY") on a connection of its own, so
// that it may run on any thread and an owner that never answers costs at most `perFormat` for one
// format and `total` for all of them. The meta-targets are not data, and the side-effect targets
// (DELETE, INSERT_SELECTION, INSERT_PROPERTY) would change the owner's document, so neither is
// asked for.
class X11SelectionReader {
public:
    X11SelectionReader(const char* selection, Clock& clock, Duration perFormat, Duration total);

    // No items when the selection has no owner; one item, without representations when the
    // owner gave none. Not whole when a format (or the list of them) missed its time.
    PasteboardCopy read() const;

private:
    const char* m_selection;
    Clock* m_clock;
    Duration m_perFormat;
    Duration m_total;
};

} // namespace quendle
