#pragma once

#include "Support/DescribedError.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>
#include <QtGlobal>
#include <optional>

namespace quendle {

// An update announced by the feed: the version shown to people, the build number that decides
// whether it is newer, the archive's address and checksum, and the oldest system it runs on.
struct UpdateFeed {
    QString version;
    qint64 build = 0;
    QUrl url;
    QString sha256;
    std::optional<QString> minimumSystem;

    bool operator==(const UpdateFeed&) const = default;

    // A feed document that does not hold a whole feed; nothing is defaulted.
    class DecodingError final : public DescribedError {
    public:
        using DescribedError::DescribedError;
    };

    // The longest version text a feed may announce.
    static constexpr int maxVersionLength = 32;

    // Decodes one feed document: "version" (at most 32 letters, digits, dots, dashes and plus
    // signs), "build" (a JSON integer), "url" (a valid URL),
    // "sha256" and an optional "minimumSystem"; other keys are ignored. Throws DecodingError.
    static UpdateFeed decode(const QByteArray& json);

    // The maker's web host, which serves the feed and the archives.
    static QUrl makerHost();
    // The feed's address on a host ("/download/latest.json").
    static QUrl location(const QUrl& host = makerHost());

    // Build numbers alone decide; the version text plays no part.
    bool isNewer(qint64 runningBuild) const;
    // Whether the archive lies in the download area of `host`: its scheme ("https" for the
    // maker's host) and host, a path under "/download/" without "." or ".." segments, which a
    // server would resolve to somewhere else. Port, query, fragment and user info are not
    // examined.
    bool isTrustedSource(const QUrl& host = makerHost()) const;
    // Whether a system of that version (major, minor, patch) meets the minimum.
    bool runs(const QVersionNumber& system) const;
};

} // namespace quendle
