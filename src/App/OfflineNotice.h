#pragma once

#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <functional>
#include <optional>

namespace quendle {

class OfflineNoticeView;

// Explains an on-device period once per end date, in a small window by the status item. It
// never takes the keyboard focus when it appears, since it may appear just before a transcript
// is pasted; the user may click into it, and it closes once the focus leaves it again.
class OfflineNotice {
public:
    OfflineNotice() = delete;

    // Where the status item stands; none without a status item, an empty rectangle when the
    // tray does not tell (the notice then opens by the pointer).
    static inline std::function<std::optional<QRect>()> anchor;
    // Called whenever the on-device period may have changed.
    static inline std::function<void()> modeChanged;

    static const QString contactMailbox;

    // Shows the notice when this end date has not had one yet, and records the date.
    static void showIfNeeded(const std::optional<QDateTime>& until);
    // Shows it now, replacing one that is open.
    static void show(const QDateTime& until);
    // The notice shown last, while it exists.
    static OfflineNoticeView* current();
    static void close();
};

} // namespace quendle
