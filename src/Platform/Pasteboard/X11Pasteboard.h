#pragma once

#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Pasteboard/X11SelectionReader.h"

#include <QClipboard>
#include <atomic>
#include <memory>

namespace quendle {

// One X selection: the clipboard, or the primary selection that the xterm family pastes. It is
// read with a reader of our own, off the GUI thread and bounded in time
// (Qt's clipboard would block the event loop on an owner that does not answer), and written
// through QClipboard, which serves the data to other programs from our event loop. X holds one
// item: several items written are merged into one, the first item's data winning.
class X11Pasteboard final : public Pasteboard {
public:
    enum class Selection { clipboard, primary };

    explicit X11Pasteboard(
        Selection selection = Selection::clipboard, Clock& clock = Clock::system());

    QCoro::Task<PasteboardCopy> copy() override;
    void clearContents() override;
    void setString(const QString& text) override;
    int stringRequests() const override;
    void writeItems(const QList<PasteboardItem>& items) override;

private:
    QClipboard::Mode m_mode;
    X11SelectionReader m_reader;
    // Shared with the text on the selection, which Qt may still serve after it is replaced.
    std::shared_ptr<std::atomic<int>> m_requests;
};

} // namespace quendle
