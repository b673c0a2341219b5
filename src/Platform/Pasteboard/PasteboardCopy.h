#pragma once

#include "Platform/Pasteboard/PasteboardItem.h"

#include <QList>

namespace quendle {

// What was read of a selection: its items (none when nothing is on it) and whether every format
// its owner offered could be read in time. A copy that is not whole must never be written back
// in the owner's place: that would drop what it missed.
struct PasteboardCopy {
    QList<PasteboardItem> items;
    bool isWhole = true;

    bool operator==(const PasteboardCopy&) const = default;
};

} // namespace quendle
