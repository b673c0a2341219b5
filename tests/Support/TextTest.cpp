/*
 * Checks the text helpers against Unicode cases where a QString's length or a plain comparison
 * would mislead: counting and cutting by visible character, trimming, and canonical equality.
 */
#include "Support/Text.h"

#include <gtest/gtest.h>

using namespace quendle;

TEST(TextTest, CountsAndCutsUserPerceivedCharacters)
{
    struct Case {
        QString text;
        qsizetype count;
        QString firstTwo;
    };
    const QString thumbs = QString::fromUtf8("\U0001F44D\U0001F3FD"); // thumbs up, skin tone
    const QString accented = QString::fromUtf8("e\u0301"); // e + combining acute
    // Three emoji tied by zero-width joiners: 8 UTF-16 units that count as one character.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // Two thumbs and an x are 4 + 4 + 1 = 9 units but 3 characters, so a cut after two must land
    // at unit 8. A carriage return with its line feed counts as one character.
    const Case cases[] = {
        { QString(), 0, QString() },
        { QStringLiteral("abc"), 3, QStringLiteral("ab") },
        { thumbs + thumbs + QStringLiteral("x"), 3, thumbs + thumbs },
        { accented + QStringLiteral("a"), 2, accented + QStringLiteral("a") },
        { family + QStringLiteral("!"), 2, family + QStringLiteral("!") },
        { QStringLiteral("\r\nx"), 2, QStringLiteral("\r\nx") },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::characterCount(c.text), c.count) << c.text.toStdString();
        EXPECT_EQ(text::leftCharacters(c.text, 2), c.firstTwo) << c.text.toStdString();
        EXPECT_EQ(text::characters(c.text).size(), c.count);
    }
}

TEST(TextTest, TrimsUnicodeWhitespaceAndNewlines)
{
    const QString spaces = QString::fromUtf8("\u00A0\u2003\t ");
    const QString breaks = QString::fromUtf8("\n\r\u2028\u0085");
    EXPECT_EQ(text::trimmed(spaces + breaks + QStringLiteral("a b") + breaks + spaces),
        QStringLiteral("a b"));
    // This variant takes off spaces but stops at a line break, so the newline after the a stays.
    EXPECT_EQ(
        text::trimmedOfWhitespace(spaces + QStringLiteral("a\n") + spaces), QStringLiteral("a\n"));
    EXPECT_EQ(text::trimmed(spaces + breaks), QString());
    EXPECT_EQ(text::trimmed(QStringLiteral("x")), QStringLiteral("x"));
}

TEST(TextTest, ComparesByCanonicalEquivalence)
{
    // The composed letter and the letter with a combining accent are the same text in canonical
    // form. Case still matters, and the fi ligature is only compatibility-equivalent to its two
    // letters, so it stays different.
    EXPECT_TRUE(text::canonicallyEqual(QString::fromUtf8("\u00E9"), QString::fromUtf8("e\u0301")));
    EXPECT_FALSE(text::canonicallyEqual(QStringLiteral("E"), QStringLiteral("e")));
    EXPECT_FALSE(text::canonicallyEqual(QString::fromUtf8("\uFB01"), QStringLiteral("fi")));
}
