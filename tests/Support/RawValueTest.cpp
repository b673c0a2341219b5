/*
 * Checks the enum classes that the two RawValue macros generate, using one small class for each
 * macro. Reading goes from text to case through fromRaw and caseWithRawValue, and listing goes
 * from allCases back to the texts through rawValue or name.
 */
#include "Support/RawValue.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

// Raw values that differ from the case names, so a lookup by name or by position shows.
class Colour {
public:
    enum Value { deepRed, sea, sand };
    QUENDLE_RAW_VALUE_ENUM(Colour, { deepRed, u"deep-red" }, { sea, u"sea" }, { sand, u"Sand" })
};

class Phase {
public:
    enum Value { waiting, running };
    QUENDLE_NAMED_ENUM(Phase, { waiting, u"waiting" }, { running, u"running" })
};

TEST(RawValueTest, ReadsOnlyTheExactRawValue)
{
    // The match is exact: deepRed and sand are case names, not raw values, and a leading space is
    // enough to miss.
    const struct {
        QString raw;
        std::optional<Colour::Value> colour;
    } cases[] = {
        { QStringLiteral("deep-red"), Colour::deepRed },
        { QStringLiteral("sea"), Colour::sea },
        { QStringLiteral("Sand"), Colour::sand },
        { QStringLiteral("deepRed"), std::nullopt },
        { QStringLiteral("sand"), std::nullopt },
        { QStringLiteral(" sea"), std::nullopt },
        { QString(), std::nullopt },
    };
    for (const auto& c : cases) {
        const std::optional<Colour> read = Colour::fromRaw(c.raw);
        // The case is unwrapped to the plain enum so that both sides are optionals of the same
        // type, and a miss compares as nullopt.
        EXPECT_EQ(read ? std::optional<Colour::Value>(*read) : std::nullopt, c.colour)
            << c.raw.toStdString();
        // The free function template must hit and miss on the same texts as the member.
        EXPECT_EQ(caseWithRawValue<Colour>(c.raw).has_value(), c.colour.has_value());
    }
}

TEST(RawValueTest, ListsTheCasesInDeclarationOrderWithTheirTexts)
{
    QStringList raw;
    for (const Colour colour : Colour::allCases())
        raw.append(colour.rawValue());
    EXPECT_EQ(raw, QStringList({ "deep-red", "sea", "Sand" }));
    QStringList names;
    for (const Phase phase : Phase::allCases())
        names.append(phase.name());
    EXPECT_EQ(names, QStringList({ "waiting", "running" }));
}

} // namespace
