/*
 * Checks that recorded transcripts come back trimmed and distinct, newest first and at most five,
 * that menu labels stay on one line of limited length, and that copying replaces what the
 * clipboard held. The history and label tests walk tables of named cases, with SCOPED_TRACE naming
 * the row that fails. Each history row gets a new TranscriptHistory through recorded(), so rows
 * cannot affect one another, while the copying test changes the application-wide clipboard.
 */
#include "Dictation/TranscriptHistory.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

QStringList recorded(const QStringList& texts)
{
    TranscriptHistory history;
    for (const QString& text : texts)
        history.record(text);
    return history.entries();
}

TEST(TranscriptHistoryTest, KeepsTheFiveNewestTrimmedAndDistinct)
{
    struct Case {
        const char* name;
        QStringList texts;
        QStringList expected;
    };
    // Both spell é, once as a single code point and once as e plus a combining accent. QString
    // compares code units, so the expected list shows that the later spelling replaces the earlier
    // one.
    const QString composed = QStringLiteral("caf\u00e9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    // In the last row the second 2 moves to the front instead of taking another place, giving 2,
    // 5, 4, 3, 1; then 6 pushes out the 1.
    const Case cases[] = {
        { "same three times", { "hello", "hello", "hello" }, { "hello" } },
        { "six texts", { "1", "2", "3", "4", "5", "6" }, { "6", "5", "4", "3", "2" } },
        { "surrounding spaces", { "a", "b", "  a \n" }, { "a", "b" } },
        { "blank", { "a", "", " \t\r\n\u2029" }, { "a" } },
        { "canonically equal", { composed, "x", decomposed }, { decomposed, "x" } },
        { "case-sensitive", { "Hello", "hello" }, { "hello", "Hello" } },
        { "repeat inside the cap", { "1", "2", "3", "4", "5", "2", "6" },
            { "6", "2", "5", "4", "3" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recorded(c.texts), c.expected);
    }
}

QString repeated(const QString& character, int count)
{
    return character.repeated(count);
}

TEST(TranscriptHistoryTest, MenuLabelsAreOneLineOfAtMostFortyFiveCharacters)
{
    // These are single visible characters of 4, 2 and 8 UTF-16 units, so counting or cutting by
    // QChar would split them.
    const QString thumbsUp = QStringLiteral("\U0001F44D\U0001F3FD");
    const QString accented = QStringLiteral("e\u0301");
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    // The limit of 45 includes the ellipsis, so a cut keeps 44 characters and then trims them: two
    // spaces and 50 b's become two spaces and 42 b's, then 42 b's.
    const Case cases[] = {
        { "44 characters whole", repeated("a", 44), repeated("a", 44) },
        { "45 characters cut", repeated("a", 45), repeated("a", 44) + "…" },
        { "cut before spaces", repeated("a", 40) + "      tail", repeated("a", 40) + "…" },
        { "a cut label loses its leading spaces", "  " + repeated("b", 50),
            repeated("b", 42) + "…" },
        { "a whole label keeps them", "  short", "  short" },
        { "blank line between two lines", "first line\n\nsecond line", "first line second line" },
        { "two spaces stay", "two  spaces", "two  spaces" },
        { "tabs stay", "\ttabbed\t", "\ttabbed\t" },
        { "CRLF is one break", "one\r\ntwo\r\n", "one two" },
        { "other breaks", "a\u2028b\u0085c\u000Bd\u000Ce\rf", "a b c d e f" },
        { "emoji with skin tone", repeated(thumbsUp, 44), repeated(thumbsUp, 44) },
        { "emoji with skin tone cut", repeated(thumbsUp, 46), repeated(thumbsUp, 44) + "…" },
        { "family emoji cut", repeated(family, 45), repeated(family, 44) + "…" },
        { "combining accents whole", repeated(accented, 44), repeated(accented, 44) },
        { "combining accents cut", repeated(accented, 45), repeated(accented, 44) + "…" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TranscriptHistory::menuLabel(c.text), c.expected);
    }
    EXPECT_EQ(TranscriptHistory::menuLabel(QStringLiteral("abcdef"), 4), QStringLiteral("abc…"));
}

TEST(TranscriptHistoryTest, CopyingReplacesTheWholeClipboardWithPlainText)
{
    // The clipboard takes ownership of this object in setMimeData, so the test must not delete it.
    auto* previous = new QMimeData;
    previous->setHtml(QStringLiteral("<b>old</b>"));
    previous->setText(QStringLiteral("old"));
    QGuiApplication::clipboard()->setMimeData(previous);

    const QString text = QStringLiteral("Grüße 👍🏽\nzweite Zeile");
    TranscriptHistory::copyToClipboard(text);
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->text(), text);
    EXPECT_FALSE(now->hasHtml());
}

} // namespace
