/*
 * Checks how the choice of spoken languages is derived from the locale variables, loaded from and
 * saved to the defaults store, toggled, and listed and named for a locale. The fixture gives each
 * test a fixed locale environment and a defaults file in a temporary folder, so the machine's own
 * language and settings stay out of the results. Stored JSON goes through load, which either
 * tidies the picks or falls back to those derived from the environment. Tests that need other
 * variables nest a second environment scope, which must end before the fixture's own.
 */
#include "Transcription/SpokenLanguages.h"

#include "Platform/Defaults/UserDefaults.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

using namespace quendle;

namespace {

// Sets the locale variables for a test's scope and puts the previous ones back.
class ScopedLocaleEnvironment {
public:
    using Variables = std::initializer_list<std::pair<QByteArray, QByteArray>>;

    // Clears all four variables before setting the given ones, so whatever is not passed in is
    // unset and not inherited. Pass only these four names: another variable would be set but not
    // put back.
    explicit ScopedLocaleEnvironment(Variables values)
    {
        for (const char* name : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" }) {
            // An unset variable and an empty one both read as an empty array, so a flag records
            // which it was.
            m_saved.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
            qunsetenv(name);
        }
        for (const auto& [name, value] : values)
            qputenv(name.constData(), value);
    }
    ~ScopedLocaleEnvironment()
    {
        for (const auto& [name, value, wasSet] : m_saved) {
            if (wasSet)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    // A copy would put the old values back a second time, possibly after another scope had set its
    // own.
    ScopedLocaleEnvironment(const ScopedLocaleEnvironment&) = delete;
    ScopedLocaleEnvironment& operator=(const ScopedLocaleEnvironment&) = delete;

private:
    // Holds the name, the old value and whether it was set. The names point to string literals, so
    // keeping the bare pointer is fine.
    std::vector<std::tuple<const char*, QByteArray, bool>> m_saved;
};

class SpokenLanguagesTest : public ::testing::Test {
protected:
    // These two languages are the source of the "de" and "en" that the loading test expects as its
    // fallback.
    SpokenLanguagesTest()
        : environment({ { "LANGUAGE", "de_DE:en_GB" } })
    {
    }

    // Writes raw bytes under the key that load reads, so a test can store JSON that save would not
    // produce.
    void store(const QByteArray& json)
    {
        defaults.setData(QStringLiteral("spokenLanguages"), json);
    }

    // The order of these members matters: the folder has to exist before the defaults, whose path
    // is taken from it.
    ScopedLocaleEnvironment environment;
    QTemporaryDir folder;
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
};

TEST_F(SpokenLanguagesTest, DefaultPicksComeFromThePreferredLanguages)
{
    struct Case {
        QStringList preferred;
        QStringList expected;
    };
    // The code is what stands before the first "_", "-", "." or "@", and at most two different
    // ones are kept. In the third case fr_CA and fr count once, ja@euro is second, and ko no
    // longer fits. Unknown codes and entries with nothing before the separator are passed over,
    // and if none is left the pick is "en".
    const Case cases[] = {
        { { "de_DE.UTF-8", "en_GB" }, { "de", "en" } },
        { { "de-CH", "en-US" }, { "de", "en" } },
        { { "fr_CA", "fr", "ja@euro", "ko" }, { "fr", "ja" } },
        { { "tlh", "xx_YY", "nb_NO" }, { "en" } },
        { { "", "_DE", "uk" }, { "uk" } },
        { {}, { "en" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preferred.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(SpokenLanguages::defaultPicked(c.preferred), c.expected);
    }
}

TEST_F(SpokenLanguagesTest, PreferredLanguagesReadTheLocaleVariablesInOrder)
{
    {
        // LANGUAGE is split at its colons and its empty entry dropped. "C.UTF-8" and "POSIX" name
        // no language and are skipped, so LANG comes last. Of the four that remain, only the first
        // two become picks.
        ScopedLocaleEnvironment all({ { "LANGUAGE", "pt_BR:es::it" }, { "LC_ALL", "C.UTF-8" },
            { "LC_MESSAGES", "POSIX" }, { "LANG", "pl_PL.UTF-8" } });
        EXPECT_EQ(SpokenLanguages::preferredLanguages(),
            QStringList({ "pt_BR", "es", "it", "pl_PL.UTF-8" }));
        EXPECT_EQ(SpokenLanguages::defaultPicked(), QStringList({ "pt", "es" }));
    }
    {
        ScopedLocaleEnvironment messages({ { "LC_MESSAGES", "ko_KR.UTF-8" }, { "LANG", "C" } });
        EXPECT_EQ(SpokenLanguages::defaultPicked(), QStringList({ "ko" }));
    }
    {
        // The empty scope also hides the LANGUAGE set by the fixture, leaving no preference at
        // all.
        ScopedLocaleEnvironment none({});
        EXPECT_EQ(SpokenLanguages::defaultPicked(), QStringList({ "en" }));
    }
}

TEST_F(SpokenLanguagesTest, LoadingNormalisesWhatIsStored)
{
    struct Case {
        const char* stored; // null: nothing stored
        SpokenLanguages expected;
    };
    // Used wherever the stored value has the wrong shape: automatic detection on, with the picks
    // of the fixture's environment.
    const SpokenLanguages fallback { true, { "de", "en" } };
    // Two kinds of bad data are told apart. A missing member, a wrong type or a single element
    // that is not a string discards everything, the automatic flag included. Well-formed JSON
    // keeps its flag, and its picks are tidied: unknown codes go, the later of two repeats stays,
    // and the last two remain. So de, fr, de becomes fr, de, and fr, ja, uk becomes ja, uk. If no
    // pick is left, the default ones are used.
    const Case cases[] = {
        { nullptr, fallback },
        { R"({"automatic":false,"picked":["ja"]})", { false, { "ja" } } },
        { R"({"automatic":true,"picked":["fr","ja","uk"]})", { true, { "ja", "uk" } } },
        { R"({"automatic":false,"picked":["xx","klingon"]})", { false, { "de", "en" } } },
        { R"({"automatic":false,"picked":[]})", { false, { "de", "en" } } },
        { R"({"automatic":false,"picked":["fr","xx","ja"]})", { false, { "fr", "ja" } } },
        { R"({"automatic":false,"picked":["de","de"]})", { false, { "de" } } },
        { R"({"automatic":false,"picked":["de","fr","de"]})", { false, { "fr", "de" } } },
        { R"({"picked":["ja"]})", fallback },
        { R"({"automatic":false})", fallback },
        { R"({"automatic":"false","picked":["ja"]})", fallback },
        { R"({"automatic":false,"picked":"ja"})", fallback },
        { R"({"automatic":false,"picked":["ja",1]})", fallback },
        { R"({"automatic":false,"picked":null})", fallback },
        { R"([false,["ja"]])", fallback },
        { "not json", fallback },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "nothing");
        // The store is shared by all the cases, so "nothing stored" needs an explicit removal to
        // hold wherever it stands in the table.
        if (c.stored)
            store(c.stored);
        else
            defaults.remove(QStringLiteral("spokenLanguages"));
        EXPECT_EQ(SpokenLanguages::load(defaults), c.expected);
    }
}

TEST_F(SpokenLanguagesTest, SavingWritesCompactJsonAsData)
{
    SpokenLanguages::make(false, { "uk", "pl" }).save(defaults);
    // Compares exact bytes, so the order of the members and the absence of blanks are part of the
    // stored format.
    EXPECT_EQ(defaults.data(QStringLiteral("spokenLanguages")),
        QByteArray(R"({"automatic":false,"picked":["uk","pl"]})"));
    EXPECT_EQ(SpokenLanguages::load(defaults), SpokenLanguages::make(false, { "uk", "pl" }));
}

TEST_F(SpokenLanguagesTest, Toggling)
{
    struct Case {
        QStringList picked;
        const char* code;
        QStringList expected;
    };
    // A third language pushes out the oldest: en, de with fr added gives de, fr. The only pick
    // cannot be removed, and a repeated one counts as the only pick too. Unknown codes change
    // nothing, and neither does "DE", since case matters.
    const Case cases[] = {
        { { "en", "de" }, "fr", { "de", "fr" } },
        { { "de" }, "en", { "de", "en" } },
        { { "de", "en" }, "de", { "en" } },
        { { "de" }, "de", { "de" } },
        { { "de" }, "xx", { "de" } },
        { { "de" }, "DE", { "de" } },
        { { "de", "de" }, "de", { "de" } },
    };
    // The flag must neither influence toggling nor be changed by it.
    for (const bool automatic : { true, false }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(
                QStringLiteral("%1 toggle %2").arg(c.picked.join(','), c.code).toStdString());
            SpokenLanguages languages = SpokenLanguages::make(automatic, c.picked);
            languages.toggle(QString::fromLatin1(c.code));
            EXPECT_EQ(languages.picked, c.expected);
            EXPECT_EQ(languages.automatic, automatic);
        }
    }
}

TEST_F(SpokenLanguagesTest, ApiCodesAreEmptyWhileDetectingAutomatically)
{
    // The picks are kept while detection is automatic but not passed on, so they are there again
    // once it is turned off.
    EXPECT_EQ(SpokenLanguages::make(true, { "fr", "ja" }).apiCodes(), QStringList());
    EXPECT_EQ(SpokenLanguages::make(false, { "fr", "ja" }).apiCodes(), QStringList({ "fr", "ja" }));
}

TEST_F(SpokenLanguagesTest, OrderedListsPicksThenPopularThenTheRestByLocalizedName)
{
    const QStringList ordered
        = SpokenLanguages::make(false, { "sv", "ja" }).ordered(QLocale("en_US"));
    // Stops here on a wrong size, because the slices below count on fixed positions. The set on
    // the next line has the same size only if no code is listed twice.
    ASSERT_EQ(ordered.size(), 57);
    EXPECT_EQ(QSet<QString>(ordered.begin(), ordered.end()).size(), 57);
    EXPECT_EQ(ordered.mid(0, 2), QStringList({ "sv", "ja" }));
    QStringList popularWithoutJapanese = SpokenLanguages::popular();
    popularWithoutJapanese.removeAll(QStringLiteral("ja"));
    // Positions 0 and 1 hold the picks, and 2 to 15 the 14 popular languages other than ja, which
    // is not repeated because it was already picked. The rest starts at 16.
    EXPECT_EQ(ordered.mid(2, 14), popularWithoutJapanese);
    // Afrikaans, Armenian, Azerbaijani: the code hy comes second because its English name decides,
    // not the code.
    EXPECT_EQ(ordered.mid(16, 3), QStringList({ "af", "hy", "az" }));
    // "Malay", "Māori", "Marathi": the macron sorts as its letter, not after "z".
    const auto at = [&](const char* code) { return ordered.indexOf(QLatin1String(code)); };
    EXPECT_EQ(at("mi"), at("ms") + 1);
    EXPECT_EQ(at("mr"), at("mi") + 1);

    const QStringList german = SpokenLanguages::make(false, { "de" }).ordered(QLocale("de_DE"));
    const auto inGerman = [&](const char* code) { return german.indexOf(QLatin1String(code)); };
    // "Tschechisch" sorts under T in German, "Dänisch" under D: by name, not by code.
    EXPECT_GT(inGerman("cs"), inGerman("th"));
    EXPECT_LT(inGerman("da"), inGerman("et"));
    // In German the run is Maori, Marathi, Mazedonisch, so mk follows mr although its code sorts
    // before it.
    EXPECT_EQ(inGerman("mr"), inGerman("mi") + 1);
    EXPECT_EQ(inGerman("mk"), inGerman("mr") + 1);
}

TEST_F(SpokenLanguagesTest, AStoredRepeatIsListedOnce)
{
    // Goes through load and not make, as the repeat can come from stored data. It must neither
    // take up a second row nor push out another language.
    store(R"({"automatic":false,"picked":["de","de"]})");
    const QStringList ordered = SpokenLanguages::load(defaults).ordered(QLocale("en_US"));
    EXPECT_EQ(ordered.size(), 57);
    EXPECT_EQ(ordered.count(QStringLiteral("de")), 1);
}

TEST_F(SpokenLanguagesTest, NamesInTheLocaleAndInTheirOwn)
{
    struct Case {
        const char* code;
        const char* locale;
        QString name;
        std::optional<QString> nativeName;
    };
    // The native name is left out when it equals the name in the given locale, as with German in
    // German. French writes its own name in lower case, so the capital in "Français" is added by
    // the lookup. An unknown code is shown as itself with a capital, "Zz", and has no native name.
    const Case cases[] = {
        { "fr", "de_DE", QStringLiteral("Französisch"), QStringLiteral("Français") },
        { "de", "de_DE", QStringLiteral("Deutsch"), std::nullopt },
        { "de", "fr_FR", QStringLiteral("Allemand"), QStringLiteral("Deutsch") },
        { "en", "en_US", QStringLiteral("English"), std::nullopt },
        { "ru", "en_US", QStringLiteral("Russian"), QStringLiteral("Русский") },
        { "uk", "de_DE", QStringLiteral("Ukrainisch"), QStringLiteral("Українська") },
        // Azerbaijani writes language names in lower case with a dotted capital I.
        { "en", "az_AZ", QStringLiteral("İngilis"), QStringLiteral("English") },
        { "zz", "en_US", QStringLiteral("Zz"), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 in %2").arg(c.code, c.locale).toStdString());
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(SpokenLanguages::name(QString::fromLatin1(c.code), locale), c.name);
        EXPECT_EQ(SpokenLanguages::nativeName(QString::fromLatin1(c.code), locale), c.nativeName);
    }
}

} // namespace
