#pragma once

#include "Update/UpdateAlerts.h"
#include "Update/UpdateFeed.h"

#include <QUrl>
#include <memory>

namespace quendle {

// What the self-updater says to the user, in its own words: each alert of a check or an
// installation, and the page a manual download opens.
class UpdatePrompts {
public:
    UpdatePrompts(std::shared_ptr<UpdateAlerts> alerts, QUrl host);

    // "Install the update?": true when the user chose "Install and Restart".
    bool askToInstall(const UpdateFeed& feed);
    void finishDictationFirst();
    void upToDate(const QString& installedVersion);
    void couldNotCheck();
    // This copy cannot replace itself: it offers the archive to unpack by hand.
    void cannotUpdateHere(const UpdateFeed& feed);
    // The installation failed, or the update is one that failed before: it offers the site.
    void couldNotInstall(bool noSpace = false);

    // What a manual installation downloads: the feed's archive where nothing was refused and
    // it lies in the host's download area (on the host's port), else the host's download page.
    static QUrl downloadPage(
        const UpdateFeed& feed, bool refused, const QUrl& host = UpdateFeed::makerHost());

private:
    void offerDownload(const QString& title, const QString& message, const QUrl& page);

    std::shared_ptr<UpdateAlerts> m_alerts;
    QUrl m_host;
};

} // namespace quendle
