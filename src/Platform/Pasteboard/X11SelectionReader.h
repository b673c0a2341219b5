#pragma once

#include "Platform/Pasteboard/PasteboardItem.h"
#include "Support/Clock.h"

#include <optional>

namespace quendle {

// Reads every format of the X clipboard on a connection of its own, so that it may run on any
// thread and an owner that never answers costs at most `perFormat` for one format and `total`
// for all of them. The meta-targets are not data, and the side-effect targets (DELETE,
// INSERT_SELECTION, INSERT_PROPERTY) would change the owner's document, so neither is asked for.
class X11SelectionReader {
public:
    X11SelectionReader(Clock& clock, Duration perFormat, Duration total);

    // None when the clipboard has no owner; an item without representations when the owner
    // gave none.
    std::optional<PasteboardItem> readClipboard() const;

private:
    Clock* m_clock;
    Duration m_perFormat;
    Duration m_total;
};

} // namespace quendle
