#pragma once

#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Pasteboard/X11SelectionReader.h"

namespace quendle {

// The X clipboard. It is read with a reader of our own, off the GUI thread and bounded in time
// (Qt's clipboard would block the event loop on an owner that does not answer), and written
// through QClipboard, which serves the data to other programs from our event loop. X holds one
// item: several items written are merged into one, the first item's data winning.
class X11Pasteboard final : public Pasteboard {
public:
    explicit X11Pasteboard(Clock& clock = Clock::system());

    QCoro::Task<QList<PasteboardItem>> items() override;
    void clearContents() override;
    void setString(const QString& text) override;
    void writeItems(const QList<PasteboardItem>& items) override;

private:
    X11SelectionReader m_reader;
};

} // namespace quendle
