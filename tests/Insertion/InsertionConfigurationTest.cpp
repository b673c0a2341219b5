/*
 * Tests how InsertionConfiguration is read from the defaults and how it computes the time the
 * clipboard is held. The parameterized suites write a small JSON file, read it through
 * UserDefaults and compare the method order or the three numbers, with each unusable setting
 * expected to give way to its own fallback. The remaining tests cover the shared standard defaults
 * and the upper limit of the hold.
 */
#include "Insertion/InsertionConfiguration.h"

#include "Platform/Defaults/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using namespace quendle;

namespace {

using Methods = std::vector<InsertionMethod>;
// The expected result whenever the stored order is absent or yields no usable list.
const Methods fallbackOrder { InsertionMethod::clipboard, InsertionMethod::accessibility };

// The configuration read from a defaults file holding exactly `json`, as a user would write it.
InsertionConfiguration readFrom(const QByteArray& json)
{
    // The folder is deleted on return, so the configuration has to be read completely before then.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    QFile file(path);
    // A non-fatal check, because the ASSERT macros only work in functions that return void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    // Closing flushes the buffered bytes, so that the UserDefaults opened next finds the whole
    // text.
    file.close();
    return InsertionConfiguration::read(UserDefaults(path));
}

struct OrderCase {
    const char* name;
    QByteArray json;
    Methods expected;
};

class InsertionOrderTest : public testing::TestWithParam<OrderCase> { };

TEST_P(InsertionOrderTest, ReadsTheMethodsInTheirOrderOrFallsBack)
{
    EXPECT_EQ(readFrom(GetParam().json).order, GetParam().expected) << GetParam().name;
}

// Unknown names are dropped one at a time, and "Clipboard" counts as unknown because case matters.
// A single element that is not a string discards the whole list, even beside a valid name.
// Duplicates are kept in their places, and a list left with no names falls back.
INSTANTIATE_TEST_SUITE_P(Cases, InsertionOrderTest,
    testing::Values(OrderCase { "absent", "{}", fallbackOrder },
        OrderCase { "accessibility alone", R"({"insertionOrder": ["accessibility"]})",
            { InsertionMethod::accessibility } },
        OrderCase { "clipboard alone", R"({"insertionOrder": ["clipboard"]})",
            { InsertionMethod::clipboard } },
        OrderCase { "reversed with a duplicate",
            R"({"insertionOrder": ["accessibility", "clipboard", "accessibility"]})",
            { InsertionMethod::accessibility, InsertionMethod::clipboard,
                InsertionMethod::accessibility } },
        OrderCase { "unknown names skipped",
            R"({"insertionOrder": ["typing", "accessibility", "Clipboard"]})",
            { InsertionMethod::accessibility } },
        OrderCase { "only unknown names", R"({"insertionOrder": ["typing"]})", fallbackOrder },
        OrderCase { "a number among the names", R"({"insertionOrder": ["accessibility", 3]})",
            fallbackOrder },
        OrderCase { "empty array", R"({"insertionOrder": []})", fallbackOrder },
        OrderCase {
            "a string, not an array", R"({"insertionOrder": "accessibility"})", fallbackOrder },
        OrderCase { "a number", R"({"insertionOrder": 1})", fallbackOrder }),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, and must be unique. "a string,
        // not an array" becomes "a_string__not_an_array".
        return QString::fromLatin1(info.param.name)
            .replace(QLatin1Char(' '), QLatin1Char('_'))
            .replace(QLatin1Char(','), QLatin1Char('_'))
            .toStdString();
    });

struct NumberCase {
    QByteArray json;
    double restoreDelay;
    double perCharacter;
    double timeout;
};

class InsertionNumbersTest : public testing::TestWithParam<NumberCase> { };

TEST_P(InsertionNumbersTest, UsesValidNumbersAndFallsBackOtherwise)
{
    const auto configuration = readFrom(GetParam().json);
    EXPECT_DOUBLE_EQ(configuration.clipboardRestoreDelay, GetParam().restoreDelay);
    EXPECT_DOUBLE_EQ(configuration.clipboardRestoreDelayPerCharacter, GetParam().perCharacter);
    EXPECT_DOUBLE_EQ(configuration.accessibilityTimeout, GetParam().timeout);
}

// Zero is valid for the delay per character, where it turns the growth off, but the restore delay
// and the timeout have to be above zero. Negative numbers fall back for all three, and so do a
// string, a boolean and an array, with no conversion attempted: "0.5" still gives 0.3.
INSTANTIATE_TEST_SUITE_P(Cases, InsertionNumbersTest,
    testing::Values(NumberCase { "{}", 0.3, 0.002, 1.0 },
        NumberCase { R"({"insertionClipboardRestoreDelay": 0.5,
            "insertionClipboardRestoreDelayPerCharacter": 0.01,
            "insertionAccessibilityTimeout": 2.5})",
            0.5, 0.01, 2.5 },
        NumberCase { R"({"insertionClipboardRestoreDelay": 0,
            "insertionClipboardRestoreDelayPerCharacter": 0,
            "insertionAccessibilityTimeout": 0})",
            0.3, 0.0, 1.0 },
        NumberCase { R"({"insertionClipboardRestoreDelay": -1,
            "insertionClipboardRestoreDelayPerCharacter": -0.1,
            "insertionAccessibilityTimeout": -3})",
            0.3, 0.002, 1.0 },
        NumberCase { R"({"insertionClipboardRestoreDelay": "0.5",
            "insertionClipboardRestoreDelayPerCharacter": true,
            "insertionAccessibilityTimeout": [2]})",
            0.3, 0.002, 1.0 }));

TEST(InsertionConfigurationTest, CurrentReadsTheStandardDefaultsEveryTime)
{
    // These defaults are shared by the whole process, so whatever is set here has to be removed
    // again before the test ends.
    auto& defaults = UserDefaults::standard();
    defaults.setStringArray(QStringLiteral("insertionOrder"), { QStringLiteral("accessibility") });
    defaults.setDouble(QStringLiteral("insertionAccessibilityTimeout"), 0.25);
    const auto first = InsertionConfiguration::current();
    EXPECT_EQ(first.order, Methods { InsertionMethod::accessibility });
    EXPECT_DOUBLE_EQ(first.accessibilityTimeout, 0.25);

    // The removal also proves the second read: a configuration remembered from the first call
    // would still hold the accessibility order and 0.25.
    defaults.remove(QStringLiteral("insertionOrder"));
    defaults.remove(QStringLiteral("insertionAccessibilityTimeout"));
    EXPECT_EQ(InsertionConfiguration::current(), InsertionConfiguration::fallback());
}

TEST(InsertionConfigurationTest, HoldsTheClipboardLongerForLongerTextsUpToThreeSeconds)
{
    struct Case {
        double base;
        double perCharacter;
        qsizetype characters;
        double expected;
    };
    // The delay is base + perCharacter x characters, capped at 3. With 1349 characters that is 0.3
    // + 2.698 = 2.998, with 1350 exactly 3.0, and 2000 would give 4.3. The cap also applies to a
    // base that already exceeds it, as in the last case.
    const Case cases[] = {
        { 0.3, 0.002, 0, 0.3 },
        { 0.3, 0.002, 10, 0.32 },
        { 0.3, 0.002, 1349, 2.998 },
        { 0.3, 0.002, 1350, 3.0 },
        { 0.3, 0.002, 2000, 3.0 },
        { 0.3, 0.0, 2000, 0.3 },
        { 5.0, 0.002, 1, 3.0 },
    };
    for (const Case& c : cases) {
        InsertionConfiguration configuration = InsertionConfiguration::fallback();
        configuration.clipboardRestoreDelay = c.base;
        configuration.clipboardRestoreDelayPerCharacter = c.perCharacter;
        // A tolerance is needed because values such as 0.002 have no exact binary form.
        EXPECT_NEAR(configuration.restoreDelay(c.characters), c.expected, 1e-9)
            << c.base << " + " << c.perCharacter << " x " << c.characters;
    }
}

} // namespace
