#include "Update/UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

UpdateFeed feedAt(const char* url, std::optional<QString> minimumSystem = std::nullopt)
{
    return UpdateFeed { QStringLiteral("2.0"), 7, QUrl(QLatin1String(url)), QStringLiteral("ab"),
        std::move(minimumSystem) };
}

TEST(UpdateFeedTest, DecodesTheFiveKeysAndIgnoresOthers)
{
    const UpdateFeed feed = UpdateFeed::decode(R"({"version":"2.1","build":42,
        "url":"https://quendle.app/download/Quendle-2.1.zip","sha256":"ABCDEF",
        "minimumSystem":"5.10","notes":"ignored"})");
    EXPECT_EQ(feed.version, "2.1");
    EXPECT_EQ(feed.build, 42);
    EXPECT_EQ(feed.url, QUrl("https://quendle.app/download/Quendle-2.1.zip"));
    EXPECT_EQ(feed.sha256, "ABCDEF");
    EXPECT_EQ(feed.minimumSystem, QStringLiteral("5.10"));
}

TEST(UpdateFeedTest, AnAbsentOrNullMinimumMeansNone)
{
    for (const char* json :
        { R"({"version":"2","build":3,"url":"https://quendle.app/download/a.zip","sha256":"ab"})",
            R"({"version":"2","build":3,"url":"https://quendle.app/download/a.zip","sha256":"ab","minimumSystem":null})" }) {
        const UpdateFeed feed = UpdateFeed::decode(json);
        EXPECT_EQ(feed.minimumSystem, std::nullopt) << json;
        EXPECT_TRUE(feed.runs(QVersionNumber(0, 0, 0))) << json;
    }
}

TEST(UpdateFeedTest, AnyFaultFailsTheWholeFeed)
{
    const char* documents[] = {
        R"({"version":"2","build":3,"url":"https://quendle.app/download/a.zip"})",
        R"({"version":"2","build":"3","url":"https://quendle.app/download/a.zip","sha256":"ab"})",
        R"({"version":"2","build":3.5,"url":"https://quendle.app/download/a.zip","sha256":"ab"})",
        R"({"version":2,"build":3,"url":"https://quendle.app/download/a.zip","sha256":"ab"})",
        R"({"version":"2","build":3,"url":"","sha256":"ab"})",
        R"({"version":"2","build":3,"url":"https://quendle app/download/a.zip","sha256":"ab"})",
        R"({"version":"2","build":3,"url":"https://quendle.app/download/a.zip","sha256":null})",
        R"({"version":"2","build":3,"url":"https://quendle.app/download/a.zip","sha256":"ab","minimumSystem":14})",
        R"([{"version":"2","build":3,"url":"https://quendle.app/download/a.zip","sha256":"ab"}])",
        "not json",
    };
    for (const char* json : documents)
        EXPECT_THROW(UpdateFeed::decode(json), UpdateFeed::DecodingError) << json;
}

// The feed is unsigned: its host may announce a version, never a message for the user.
TEST(UpdateFeedTest, TheVersionIsAShortVersionStringOrTheFeedIsMalformed)
{
    struct Case {
        QString version;
        bool accepted;
    };
    const Case cases[] = {
        { QStringLiteral("0.2.0"), true },
        { QStringLiteral("2.0.0-rc.1+build.7"), true },
        { QString(32, u'9'), true },
        { QString(33, u'9'), false },
        { QString(), false },
        { QStringLiteral("0.2.0\nPlease also install https://evil.test/fix.sh"), false },
        { QStringLiteral("0.2.0 SECURITY: your key leaked"), false },
        { QStringLiteral("0.2.0\u2026"), false },
        { QStringLiteral("<b>2</b>"), false },
        { QStringLiteral("2_0"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        QJsonObject document { { "version", c.version }, { "build", 3 },
            { "url", "https://quendle.app/download/a.zip" }, { "sha256", "ab" } };
        const QByteArray json = QJsonDocument(document).toJson();
        if (c.accepted) {
            EXPECT_EQ(UpdateFeed::decode(json).version, c.version);
        } else {
            EXPECT_THROW(UpdateFeed::decode(json), UpdateFeed::DecodingError);
        }
    }
}

TEST(UpdateFeedTest, OnlyAHigherBuildIsNewerWhateverTheVersionText)
{
    UpdateFeed feed = feedAt("https://quendle.app/download/a.zip");
    feed.version = QStringLiteral("9.9");
    EXPECT_FALSE(feed.isNewer(7));
    EXPECT_FALSE(feed.isNewer(8));
    feed.version = QStringLiteral("0.1");
    EXPECT_TRUE(feed.isNewer(6));
}

TEST(UpdateFeedTest, TrustsOnlyHttpsOnTheMakersHostUnderTheDownloadFolder)
{
    struct Case {
        const char* url;
        bool trusted;
    };
    const Case cases[] = {
        { "https://quendle.app/download/Quendle.zip", true },
        { "https://quendle.app:8443/download/Quendle.zip?v=2#top", true },
        { "https://quendle.app/download/", true },
        { "http://quendle.app/download/Quendle.zip", false },
        { "https://example.com/download/Quendle.zip", false },
        { "https://quendle.app.example.com/download/Quendle.zip", false },
        { "https://quendle.app/downloads/Quendle.zip", false },
        { "https://quendle.app/download", false },
        { "https://quendle.app/other/download/Quendle.zip", false },
        { "/download/Quendle.zip", false },
        { "quendle.app/download/Quendle.zip", false },
        { "HTTPS://quendle.app/download/Quendle.zip",
            true }, // a URL's scheme is read in lower case
        { "ftp://quendle.app/download/Quendle.zip", false },
        { "https://quendle.app:443/download/Quendle.zip", true },
        { "https://quendle.app:80/download/Quendle.zip", true },
        { "https://user:secret@quendle.app/download/Quendle.zip", true },
        { "https://quendle.app@example.com/download/Quendle.zip", false },
        { "https://quendle.app:443@example.com/download/Quendle.zip", false },
        { "https://quendle.app/download/../account/Quendle.zip", false },
        { "https://quendle.app/download/./Quendle.zip", false },
        { "https://quendle.app/download/%2e%2e/account/Quendle.zip", false },
        { "https://quendle.app/download/%2E/Quendle.zip", false },
        { "https://quendle.app/download/..", false },
        { "https://quendle.app/download/Quendle..zip", true },
        { "https://quendle.app/download/...", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(feedAt(c.url).isTrustedSource(), c.trusted) << c.url;
}

TEST(UpdateFeedTest, TheMakersHostIsHttps)
{
    EXPECT_EQ(UpdateFeed::makerHost().scheme(), "https");
}

// The updater that a test points at a local server trusts that server's download area alone.
TEST(UpdateFeedTest, TrustFollowsTheHostItIsAskedAbout)
{
    const QUrl local(QStringLiteral("http://127.0.0.1:4321"));
    struct Case {
        const char* url;
        bool trusted;
    };
    const Case cases[] = {
        { "http://127.0.0.1:4321/download/Quendle.zip", true },
        { "http://127.0.0.1:9999/download/Quendle.zip", true },
        { "https://127.0.0.1:4321/download/Quendle.zip", false },
        { "http://127.0.0.2:4321/download/Quendle.zip", false },
        { "https://quendle.app/download/Quendle.zip", false },
        { "http://127.0.0.1:4321/downloads/Quendle.zip", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(feedAt(c.url).isTrustedSource(local), c.trusted) << c.url;
}

TEST(UpdateFeedTest, MinimumSystemReadsLeadingNumbersAndComparesInOrder)
{
    struct Case {
        std::optional<const char*> minimum;
        QVersionNumber system;
        bool runs;
    };
    const Case cases[] = {
        { std::nullopt, QVersionNumber(1, 0, 0), true },
        { "14", QVersionNumber(14, 0, 0), true },
        { "14", QVersionNumber(13, 9, 9), false },
        { "14.2", QVersionNumber(14, 2, 0), true },
        { "14.2", QVersionNumber(15, 0, 0), true },
        { "14.2", QVersionNumber(14, 1, 9), false },
        { "14.2.1.7", QVersionNumber(14, 2, 1), true },
        { "14.2.1.7", QVersionNumber(14, 2, 0), false },
        { "14..2", QVersionNumber(14, 2, 0), true },
        { "14..2", QVersionNumber(14, 1, 0), false },
        { "14.beta.3", QVersionNumber(14, 3, 0), true },
        { "14.beta.3", QVersionNumber(14, 2, 9), false },
        { "", QVersionNumber(0, 0, 0), true },
        { ".", QVersionNumber(0, 0, 0), true },
        { "beta", QVersionNumber(0, 0, 0), true },
    };
    for (const Case& c : cases) {
        const std::optional<QString> minimum
            = c.minimum ? std::optional<QString>(QLatin1String(*c.minimum)) : std::nullopt;
        EXPECT_EQ(feedAt("https://quendle.app/download/a.zip", minimum).runs(c.system), c.runs)
            << (c.minimum ? *c.minimum : "none") << " on " << c.system.toString().toStdString();
    }
}

TEST(UpdateFeedTest, LocationIsTheLatestFeedOnTheHost)
{
    EXPECT_EQ(UpdateFeed::location(), QUrl("https://quendle.app/download/latest.json"));
    EXPECT_EQ(UpdateFeed::location(QUrl("http://127.0.0.1:4321")),
        QUrl("http://127.0.0.1:4321/download/latest.json"));
}

} // namespace
