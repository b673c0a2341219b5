#pragma once

#include "Support/Clock.h"
#include "Update/UpdateFeed.h"
#include "Update/UpdateHandover.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace quendle {

// One installation of an update, step by step, each step's disk work on a worker thread: the
// download into a staging folder beside the bundle, the proof (checksum, signature, room on the
// disk, unpacking, the bundle, its build), the swap, the hand-over to the new copy, and the
// swap back. The old bundle waits in the staging folder until the hand-over is done with it.
class UpdateInstallation {
public:
    struct Source {
        std::shared_ptr<QNetworkAccessManager> network;
        Clock& clock;
        QList<QByteArray> keys; // the maker's public keys
    };
    // How big an update may be, and how slow.
    struct Limits {
        qint64 maxArchive = 0;
        qint64 maxSignature = 0;
        Duration stall {};
        qint64 floorPerMinute = 0;
    };

    UpdateInstallation(Source source, Limits limits, UpdateFeed feed, QString bundlePath);
    // A staging folder that is still this installation's goes, off the main thread.
    ~UpdateInstallation();
    UpdateInstallation(const UpdateInstallation&) = delete;
    UpdateInstallation& operator=(const UpdateInstallation&) = delete;

    // Fetches and proves the new bundle; throws the first step's failure.
    QCoro::Task<> prepare();
    // Writes the new bundle out to the disk and puts it in the old one's place.
    QCoro::Task<> swap();
    QCoro::Task<> swapBack();
    // Starts the old version's `supervisor` (the old bundle's own program when empty), which
    // hands over to the new bundle and owns the staging folder from then on. Throws
    // UpdateSystemError when it cannot start.
    void handOver(const QString& supervisor, qint64 processId, Duration silence);
    // Removes the staging folder.
    QCoro::Task<> discard();

    // The detached signature's address: the archive's with ".sig" appended.
    static QUrl signatureAddress(const QUrl& archive);

private:
    QCoro::Task<> download(const QString& staging);

    Source m_source;
    Limits m_limits;
    UpdateFeed m_feed;
    QString m_bundlePath;
    QString m_staging; // empty until made, and once removed or handed over
    QString m_incoming; // the new bundle in the staging folder, then the old one
};

} // namespace quendle
