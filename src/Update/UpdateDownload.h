#pragma once

#include "Support/Clock.h"

#include <QUrl>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QIODevice;
class QNetworkAccessManager;

namespace quendle {

// One GET of the updater, written into a device as it arrives, so that an archive never sits
// whole in memory on its way to the disk: no cache, no redirect followed.
class UpdateDownload {
public:
    // What a host may cost: a host that sends a byte now and then must not keep a transfer
    // going for ever.
    struct Bounds {
        qint64 cap = 0; // bytes of the body
        Duration stall {}; // the longest wait for the next byte
        std::optional<Duration> whole; // the longest the whole transfer may take
        qint64 floorPerMinute = 0; // the fewest bytes that must arrive in each whole minute
    };

    // Throws UpdateTransportError when no whole answer came (also past a bound of time or
    // below the floor rate), UpdateError `badResponse` for a status other than 200
    // and `tooLarge` past the cap, UpdateSystemError when the device takes no more. The
    // device must outlive the task.
    static QCoro::Task<> get(std::shared_ptr<QNetworkAccessManager> network, Clock& clock, QUrl url,
        QIODevice& sink, Bounds bounds);
};

} // namespace quendle
