/*
 * Checks how JsonReader reports what a key holds. One parsed object feeds the first two tests: the
 * first asks for each key in several types and compares the presence it gets, the second takes
 * values out through required(). The last test covers which texts parseObject accepts at all.
 */
#include "Support/JsonReader.h"

#include <gtest/gtest.h>

using namespace quendle;

namespace {

JsonReader reader()
{
    const auto parsed = JsonReader::parseObject(R"({
        "text": "hi", "flag": true, "count": 3, "fraction": 1.5, "big": 1710000000123,
        "nothing": null, "list": ["a", "b"], "mixed": ["a", 1], "inner": {"k": 1}
    })");
    EXPECT_TRUE(parsed.has_value());
    return *parsed;
}

} // namespace

TEST(JsonReaderTest, TellsAbsentNullWrongTypeAndPresentApart)
{
    const JsonReader r = reader();
    struct Case {
        const char* key;
        JsonPresence string, boolean, integer, stringArray;
    };
    using P = JsonPresence;
    // 1.5 is no integer, and the one number in mixed makes the whole array a wrong type instead of
    // being dropped. A null answers Null whichever of the four types is asked for, which keeps it
    // apart from a missing key.
    const Case cases[] = {
        { "text", P::Present, P::WrongType, P::WrongType, P::WrongType },
        { "flag", P::WrongType, P::Present, P::WrongType, P::WrongType },
        { "count", P::WrongType, P::WrongType, P::Present, P::WrongType },
        { "fraction", P::WrongType, P::WrongType, P::WrongType, P::WrongType },
        { "nothing", P::Null, P::Null, P::Null, P::Null },
        { "missing", P::Absent, P::Absent, P::Absent, P::Absent },
        { "list", P::WrongType, P::WrongType, P::WrongType, P::Present },
        { "mixed", P::WrongType, P::WrongType, P::WrongType, P::WrongType },
    };
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(r.string(key).presence, c.string) << c.key;
        EXPECT_EQ(r.boolean(key).presence, c.boolean) << c.key;
        EXPECT_EQ(r.integer(key).presence, c.integer) << c.key;
        EXPECT_EQ(r.stringArray(key).presence, c.stringArray) << c.key;
    }
}

TEST(JsonReaderTest, ReadsValuesExactly)
{
    const JsonReader r = reader();
    EXPECT_EQ(r.string(QStringLiteral("text")).required(), QStringLiteral("hi"));
    // Needs more than 32 bits: a signed 32-bit integer ends at 2147483647.
    EXPECT_EQ(r.integer(QStringLiteral("big")).required(), 1710000000123LL);
    EXPECT_EQ(r.number(QStringLiteral("fraction")).required(), 1.5);
    EXPECT_EQ(r.stringArray(QStringLiteral("list")).required(),
        QStringList({ QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_TRUE(r.object(QStringLiteral("inner")).isPresent());
    // Null passes as an optional value; a number where a string is asked for does not.
    EXPECT_TRUE(r.string(QStringLiteral("nothing")).isValidOptional());
    EXPECT_FALSE(r.string(QStringLiteral("count")).isValidOptional());
}

TEST(JsonReaderTest, ParsesOnlyASingleObject)
{
    // Valid JSON is not enough: the top level must be an object.
    EXPECT_FALSE(JsonReader::parseObject("[1,2]").has_value());
    EXPECT_FALSE(JsonReader::parseObject("42").has_value());
    EXPECT_FALSE(JsonReader::parseObject("{\"a\":").has_value());
    EXPECT_FALSE(JsonReader::parseObject("").has_value());
    EXPECT_TRUE(JsonReader::parseObject("{}").has_value());
}
