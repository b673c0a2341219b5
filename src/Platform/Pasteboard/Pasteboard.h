#pragma once

#include "Platform/Pasteboard/PasteboardCopy.h"
#include "Platform/Pasteboard/PasteboardItem.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

namespace quendle {

// One of the desktop's selections (the clipboard, or X's primary selection), as the text
// inserter needs it: read everything on it, put text on it and see when it is asked for, and
// put back what was read.
class Pasteboard {
public:
    virtual ~Pasteboard();

    // Every item with its readable types. The event loop keeps running while the owner is
    // asked, and an owner that does not answer is given up on (the copy is then not whole).
    virtual QCoro::Task<PasteboardCopy> copy() = 0;
    virtual void clearContents() = 0;
    virtual void setString(const QString& text) = 0;
    // How many times a program (this one included) has asked for the text of the last
    // setString so far.
    virtual int stringRequests() const = 0;
    // Replaces the contents with these items in one go.
    virtual void writeItems(const QList<PasteboardItem>& items) = 0;
};

} // namespace quendle
