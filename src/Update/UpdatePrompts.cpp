#include "UpdatePrompts.h"

#include "Support/Localized.h"

namespace quendle {

UpdatePrompts::UpdatePrompts(std::shared_ptr<UpdateAlerts> alerts, QUrl host)
    : m_alerts(std::move(alerts))
    , m_host(std::move(host))
{
}

bool UpdatePrompts::askToInstall(const UpdateFeed& feed)
{
    return m_alerts->ask(localized("Install the update?"),
        localized("Quendle will restart. New version:") + u' ' + feed.version,
        localized("Install and Restart"), localized("Later"));
}

void UpdatePrompts::finishDictationFirst()
{
    m_alerts->message(
        localized("Finish the dictation first."), localized("The update restarts Quendle."));
}

void UpdatePrompts::upToDate(const QString& installedVersion)
{
    m_alerts->message(
        localized("You're up to date."), localized("Installed version:") + u' ' + installedVersion);
}

void UpdatePrompts::couldNotCheck()
{
    m_alerts->message(localized("Couldn't check for updates."),
        localized("Check your internet connection and try again."));
}

void UpdatePrompts::cannotUpdateHere(const UpdateFeed& feed)
{
    offerDownload(localized("Quendle can't update itself here."),
        localized("Download the new version from the site and unpack it into your home folder."),
        downloadPage(feed, false, m_host));
}

// Whatever step failed, the archive is not what the user should unpack by hand.
void UpdatePrompts::couldNotInstall(bool noSpace)
{
    offerDownload(localized("The update could not be installed."),
        noSpace ? localized("There is not enough free space on the disk. Free up some space and "
                            "try again, or download the new version from the site.")
                : localized("Nothing was changed. Try again later or download the new version "
                            "from the site."),
        downloadPage({}, true, m_host));
}

void UpdatePrompts::offerDownload(const QString& title, const QString& message, const QUrl& page)
{
    if (m_alerts->ask(title, message, localized("Download"), localized("Close")))
        m_alerts->open(page);
}

// Where this copy cannot update itself, the archive the feed named is the one the user unpacks
// by hand, when it lies in the maker's download area on the host's own port. After a refusal
// the archive is the very file the program would not install: the user gets the site's page.
QUrl UpdatePrompts::downloadPage(const UpdateFeed& feed, bool refused, const QUrl& host)
{
    constexpr int httpsPort = 443;
    if (!refused && feed.isTrustedSource(host) && feed.url.port(httpsPort) == host.port(httpsPort))
        return feed.url;
    return host.resolved(QUrl(QStringLiteral("/download/")));
}

} // namespace quendle
