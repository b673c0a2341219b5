#pragma once

#include "Support/Clock.h"

#include <QUrl>
#include <memory>
#include <qcoro/qcorotask.h>

class QIODevice;
class QNetworkAccessManager;

namespace quendle {

// One GET of the updater, written into a device as it arrives, so that an archive never sits
// whole in memory on its way to the disk: no cache, no redirect followed.
class UpdateDownload {
public:
    // Throws Updater::TransportError when no whole answer came (also after `timeout` without
    // a byte of progress), Updater::UpdateError `badResponse` for a status other than 200 and
    // `tooLarge` past `cap` bytes, Updater::SystemError when the device takes no more. The
    // device must outlive the task.
    static QCoro::Task<> get(std::shared_ptr<QNetworkAccessManager> network, Clock& clock, QUrl url,
        QIODevice& sink, qint64 cap, Duration timeout);
};

} // namespace quendle
