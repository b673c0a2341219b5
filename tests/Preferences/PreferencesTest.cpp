#include "Preferences/Preferences.h"

#include "Platform/Defaults/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <functional>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

// Every test starts from no defaults file at all and writes the file as a user would.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(UserDefaults::standardFilePath()); }
    void TearDown() override { QFile::remove(UserDefaults::standardFilePath()); }

    static void writeDefaults(const QByteArray& json)
    {
        const QString path = UserDefaults::standardFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        ASSERT_TRUE(file.commit());
    }

    static QJsonObject storedDefaults()
    {
        QFile file(UserDefaults::standardFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

TEST_F(PreferencesTest, EveryAccessorFallsBackOnAbsentWrongOrUnknownValues)
{
    using Read = std::function<QString()>;
    const Read playsSounds = [] { return boolText(Preferences::playsSounds()); };
    const Read polishEnabled = [] { return boolText(Preferences::polishEnabled()); };
    const Read forcesOnboarding = [] { return boolText(Preferences::forcesOnboarding()); };
    const Read probesKeychain = [] { return boolText(Preferences::probesKeychainAtLaunch()); };
    const Read hudPosition = [] { return Preferences::hudPosition().rawValue(); };
    const Read transcriptionModel = [] { return Preferences::transcriptionModel().rawValue(); };
    const Read polishModel = [] { return Preferences::polishModel().rawValue(); };
    const Read textStyle = [] { return Preferences::textStyle().rawValue(); };
    const Read vocabulary = [] { return Preferences::vocabulary().join(QLatin1Char('|')); };
    const Read doubleTapWindow = [] { return QString::number(Preferences::doubleTapWindow()); };
    const Read serverURL = [] { return Preferences::serverURL().toString(); };

    struct Case {
        const char* key;
        const char* stored; // JSON of the value; null: absent
        Read read;
        QString expected;
    };
    const QString builtIn = Preferences::builtInServerURL().toString();
    const Case cases[] = {
        { "playSounds", nullptr, playsSounds, "true" },
        { "playSounds", "false", playsSounds, "false" },
        { "playSounds", "0", playsSounds, "false" },
        { "playSounds", "2", playsSounds, "true" },
        { "playSounds", R"("no")", playsSounds, "false" },
        { "playSounds", R"("yes")", playsSounds, "true" },
        { "playSounds", R"("1")", playsSounds, "true" },
        { "playSounds", "[true]", playsSounds, "false" },
        { "playSounds", "null", playsSounds, "true" },
        { "polishEnabled", nullptr, polishEnabled, "false" },
        { "polishEnabled", "true", polishEnabled, "true" },
        { "polishEnabled", R"("true")", polishEnabled, "true" },
        { "polishEnabled", R"("0")", polishEnabled, "false" },
        { "polishEnabled", R"({"a": true})", polishEnabled, "false" },
        { "forceOnboarding", nullptr, forcesOnboarding, "false" },
        { "forceOnboarding", "true", forcesOnboarding, "true" },
        { "forceOnboarding", "1", forcesOnboarding, "true" },
        { "forceOnboarding", R"("off")", forcesOnboarding, "false" },
        { "probeKeychainAtLaunch", nullptr, probesKeychain, "false" },
        { "probeKeychainAtLaunch", R"("YES")", probesKeychain, "true" },
        { "probeKeychainAtLaunch", "0.0", probesKeychain, "false" },
        { "hudPosition", nullptr, hudPosition, "aboveDock" },
        { "hudPosition", R"("atCursor")", hudPosition, "atCursor" },
        { "hudPosition", R"("off")", hudPosition, "off" },
        { "hudPosition", R"("AtCursor")", hudPosition, "aboveDock" },
        { "hudPosition", R"("OFF")", hudPosition, "aboveDock" },
        { "hudPosition", R"(" off")", hudPosition, "aboveDock" },
        { "hudPosition", "1", hudPosition, "aboveDock" },
        { "transcriptionModel", nullptr, transcriptionModel, "gpt-transcribe" },
        { "transcriptionModel", R"("whisper-1")", transcriptionModel, "gpt-transcribe" },
        { "transcriptionModel", "false", transcriptionModel, "gpt-transcribe" },
        { "polishModel", nullptr, polishModel, "gpt-5-mini" },
        { "polishModel", R"("gpt-5-nano")", polishModel, "gpt-5-nano" },
        { "polishModel", R"("gpt-4o-mini")", polishModel, "gpt-4o-mini" },
        { "polishModel", R"("GPT-5-nano")", polishModel, "gpt-5-mini" },
        { "polishModel", R"(["gpt-5-nano"])", polishModel, "gpt-5-mini" },
        { "textStyle", nullptr, textStyle, "plain" },
        { "textStyle", R"("lively")", textStyle, "lively" },
        { "textStyle", R"("strict")", textStyle, "strict" },
        { "textStyle", R"("fancy")", textStyle, "plain" },
        { "textStyle", R"("Chat")", textStyle, "plain" },
        { "textStyle", "true", textStyle, "plain" },
        { "vocabulary", nullptr, vocabulary, "" },
        { "vocabulary", R"([" Quendle ", "Brenvik"])", vocabulary, " Quendle |Brenvik" },
        { "vocabulary", R"(["Quendle", 1])", vocabulary, "" },
        { "vocabulary", R"("Quendle")", vocabulary, "" },
        { "doubleTapWindow", nullptr, doubleTapWindow, "0.3" },
        { "doubleTapWindow", "0", doubleTapWindow, "0.3" },
        { "doubleTapWindow", "-1", doubleTapWindow, "0.3" },
        { "doubleTapWindow", "0.45", doubleTapWindow, "0.45" },
        { "doubleTapWindow", R"("0.45")", doubleTapWindow, "0.3" },
        { "doubleTapWindow", "true", doubleTapWindow, "0.3" },
        { "serverURL", nullptr, serverURL, builtIn },
        { "serverURL", R"("https://staging.quendle.app/prefix")", serverURL,
            "https://staging.quendle.app/prefix" },
        { "serverURL", R"("http://127.0.0.1:8765")", serverURL, "http://127.0.0.1:8765" },
        { "serverURL", R"("http://127.4.5.6:1/")", serverURL, "http://127.4.5.6:1/" },
        { "serverURL", R"("http://[::1]:8765")", serverURL, "http://[::1]:8765" },
        { "serverURL", R"("http://localhost:8765")", serverURL, "http://localhost:8765" },
        { "serverURL", R"("http://quendle.example")", serverURL, builtIn },
        { "serverURL", R"("http://128.0.0.1")", serverURL, builtIn },
        { "serverURL", R"("ftp://quendle.example")", serverURL, builtIn },
        { "serverURL", R"("file:///etc/passwd")", serverURL, builtIn },
        { "serverURL", R"("https://")", serverURL, builtIn },
        { "serverURL", R"("/v1")", serverURL, builtIn },
        { "serverURL", R"("https://exa mple.com")", serverURL, builtIn },
        { "serverURL", R"("not a url")", serverURL, builtIn },
        { "serverURL", "42", serverURL, builtIn },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 = %2").arg(c.key, c.stored ? c.stored : "absent").toStdString());
        writeDefaults(c.stored ? QByteArray("{\"") + c.key + "\": " + c.stored + "}" : "{}");
        EXPECT_EQ(c.read(), c.expected);
    }
}

TEST_F(PreferencesTest, TheBuiltInServerIsHttps)
{
    const QUrl url = Preferences::builtInServerURL();
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(url.host().isEmpty());
}

TEST_F(PreferencesTest, SettersStoreTheDocumentedForms)
{
    Preferences::setPlaysSounds(false);
    Preferences::setPolishEnabled(true);
    Preferences::setHudPosition(HUDPosition::atCursor);
    Preferences::setTranscriptionModel(TranscriptionModel::gptTranscribe);
    Preferences::setPolishModel(PolishModel::gpt4oMini);
    Preferences::setTextStyle(TextStyle::chat);
    Preferences::setDoubleTapWindow(-2);
    Preferences::setVocabulary({});
    EXPECT_EQ(storedDefaults(),
        QJsonObject({ { "playSounds", false }, { "polishEnabled", true },
            { "hudPosition", "atCursor" }, { "transcriptionModel", "gpt-transcribe" },
            { "polishModel", "gpt-4o-mini" }, { "textStyle", "chat" }, { "doubleTapWindow", -2 },
            { "vocabulary", QJsonArray() } }));
}

TEST_F(PreferencesTest, EveryStoredCaseReadsBack)
{
    for (const HUDPosition position : HUDPosition::allCases()) {
        Preferences::setHudPosition(position);
        EXPECT_EQ(Preferences::hudPosition(), position);
    }
    for (const PolishModel model : PolishModel::allCases()) {
        Preferences::setPolishModel(model);
        EXPECT_EQ(Preferences::polishModel(), model);
    }
    for (const TextStyle style : TextStyle::allCases()) {
        Preferences::setTextStyle(style);
        EXPECT_EQ(Preferences::textStyle(), style);
    }
    Preferences::setDoubleTapWindow(0.45);
    EXPECT_EQ(Preferences::doubleTapWindow(), 0.45);
}

TEST_F(PreferencesTest, RemovingPlaySoundsReadsTrueAgain)
{
    Preferences::setPlaysSounds(false);
    EXPECT_FALSE(Preferences::playsSounds());
    Preferences::defaults().remove(QStringLiteral("playSounds"));
    EXPECT_TRUE(Preferences::playsSounds());
}

TEST_F(PreferencesTest, VocabularyIsTrimmedOnWritingOnly)
{
    Preferences::setVocabulary(
        { QStringLiteral("  Brenvik Tolmarin\t"), QString(), QStringLiteral("   \n"),
            QStringLiteral("Brenvik Tolmarin"), QStringLiteral("\u2003é\u2028") });
    EXPECT_EQ(storedDefaults().value(QStringLiteral("vocabulary")).toArray(),
        QJsonArray({ "Brenvik Tolmarin", "Brenvik Tolmarin", "é" }));
    EXPECT_EQ(
        Preferences::vocabulary(), QStringList({ "Brenvik Tolmarin", "Brenvik Tolmarin", "é" }));
}

TEST_F(PreferencesTest, SpokenLanguagesGoThroughTheStandardDefaults)
{
    const SpokenLanguages picked = SpokenLanguages::make(false, { "ja", "uk" });
    Preferences::setSpokenLanguages(picked);
    EXPECT_EQ(Preferences::spokenLanguages(), picked);
    EXPECT_EQ(
        UserDefaults(UserDefaults::standardFilePath()).data(QStringLiteral("spokenLanguages")),
        QByteArray(R"({"automatic":false,"picked":["ja","uk"]})"));

    writeDefaults(R"({"spokenLanguages": "{\"automatic\":false,\"picked\":[\"ja\"]}"})");
    EXPECT_EQ(Preferences::spokenLanguages(), SpokenLanguages::defaultValue())
        << "a string is not data";
}

TEST_F(PreferencesTest, FollowTheStandardDefaults)
{
    EXPECT_EQ(&Preferences::defaults(), &UserDefaults::standard());
    writeDefaults(R"({"textStyle": "strict"})");
    EXPECT_EQ(Preferences::textStyle(), TextStyle::strict);
}

} // namespace
