#include "UpdateFeed.h"

#include "Preferences/Preferences.h"
#include "Support/JsonReader.h"

#include <QRegularExpression>
#include <array>

namespace quendle {

namespace {

template <typename T> T required(const JsonField<T>& field, const char* key)
{
    if (!field.isPresent())
        throw UpdateFeed::DecodingError(
            QStringLiteral("the feed's \"%1\" is missing or of the wrong type")
                .arg(QLatin1String(key)));
    return field.value;
}

// Dot-separated decimal numbers; a piece that is not one is skipped, so the ones after it
// move up a place. The first three count, a missing one as 0.
std::array<qint64, 3> requiredVersion(const QString& text)
{
    // Starting from zeros fills the missing places: "6.5" gives 6, 5, 0, and "6.x.2" gives 6, 2,
    // 0.
    std::array<qint64, 3> numbers {};
    size_t found = 0;
    for (const QString& piece : text.split(u'.', Qt::SkipEmptyParts)) {
        bool isNumber = false;
        const qint64 number = piece.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        numbers[found++] = number;
        // Stops before a fourth number could be written past the array.
        if (found == numbers.size())
            break;
    }
    return numbers;
}

// The feed is not signed: its version reaches the menu and the question as it stands, so it may
// only be a version, never a sentence of the host's choosing.
bool isPlainVersion(const QString& version)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A[A-Za-z0-9.+-]{1,%1}\\z").arg(UpdateFeed::maxVersionLength));
    return pattern.match(version).hasMatch();
}

} // namespace

UpdateFeed UpdateFeed::decode(const QByteArray& json)
{
    const std::optional<JsonReader> reader = JsonReader::parseObject(json);
    if (!reader)
        throw DecodingError(QStringLiteral("the feed is not a JSON object"));
    UpdateFeed feed;
    feed.version = required(reader->string(QStringLiteral("version")), "version");
    if (!isPlainVersion(feed.version))
        throw DecodingError(QStringLiteral("the feed's \"version\" is not a short version"));
    feed.build = required(reader->integer(QStringLiteral("build")), "build");
    const QString url = required(reader->string(QStringLiteral("url")), "url");
    feed.url = QUrl(url, QUrl::StrictMode);
    if (url.isEmpty() || !feed.url.isValid())
        throw DecodingError(QStringLiteral("the feed's \"url\" is not a valid URL"));
    feed.sha256 = required(reader->string(QStringLiteral("sha256")), "sha256");
    const JsonField<QString> minimum = reader->string(QStringLiteral("minimumSystem"));
    if (!minimum.isValidOptional())
        throw DecodingError(QStringLiteral("the feed's \"minimumSystem\" is not a string"));
    feed.minimumSystem = minimum.optional();
    return feed;
}

QUrl UpdateFeed::makerHost()
{
    return Preferences::makerHost();
}

QUrl UpdateFeed::location(const QUrl& host)
{
    // The leading slash replaces whatever path the host URL carries.
    return host.resolved(QUrl(QStringLiteral("/download/latest.json")));
}

bool UpdateFeed::isNewer(qint64 runningBuild) const
{
    // An equal build is not newer, so the running build is never offered again.
    return build > runningBuild;
}

bool UpdateFeed::isTrustedSource(const QUrl& host) const
{
    // Without the empty test, a relative address would match a host that has no scheme either.
    if (url.scheme().isEmpty() || url.scheme() != host.scheme())
        return false;
    const QString name = url.host(QUrl::FullyEncoded);
    if (name.isEmpty() || name != host.host(QUrl::FullyEncoded))
        return false;
    if (!url.path(QUrl::FullyEncoded).startsWith(QLatin1String("/download/")))
        return false;
    // Decoded, as a server reads "%2e%2e" too.
    const QStringList segments = url.path(QUrl::FullyDecoded).split(u'/');
    // "/download/%2e%2e/x" passes the prefix test above but decodes to a ".." segment and is
    // refused here.
    return !segments.contains(QLatin1String(".")) && !segments.contains(QLatin1String(".."));
}

bool UpdateFeed::runs(const QVersionNumber& system) const
{
    if (!minimumSystem)
        return true;
    const std::array<qint64, 3> required = requiredVersion(*minimumSystem);
    const std::array<qint64, 3> running { system.majorVersion(), system.minorVersion(),
        system.microVersion() };
    // Arrays compare place by place from the left: 6.4.2 fails a minimum of "6.5", while 6.5.0
    // meets it.
    return running >= required;
}

} // namespace quendle
