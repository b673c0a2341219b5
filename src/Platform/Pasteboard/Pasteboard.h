#pragma once

#include "Platform/Pasteboard/PasteboardItem.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

namespace quendle {

// The desktop's clipboard, as the text inserter needs it: read everything on it, put text on
// it, and put back what was read.
class Pasteboard {
public:
    virtual ~Pasteboard();

    // Every item with its readable types. Empty when nothing is on the clipboard. The event loop
    // keeps running while the owner is asked, and an owner that does not answer is given up on.
    virtual QCoro::Task<QList<PasteboardItem>> items() = 0;
    virtual void clearContents() = 0;
    virtual void setString(const QString& text) = 0;
    // Replaces the clipboard with these items in one go.
    virtual void writeItems(const QList<PasteboardItem>& items) = 0;
};

} // namespace quendle
