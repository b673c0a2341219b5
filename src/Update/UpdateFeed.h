#pragma once

#include <QString>
#include <QUrl>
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
};

} // namespace quendle
