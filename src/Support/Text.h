#pragma once

#include <QString>
#include <QStringList>

namespace quendle::text {

// User-perceived characters (grapheme clusters): what a person counts, so an emoji with its
// modifiers or a letter with a combining accent is one.
qsizetype characterCount(const QString& text);
// The first `count` user-perceived characters.
QString leftCharacters(const QString& text, qsizetype count);
// Every user-perceived character, in order.
QStringList characters(const QString& text);

// The line and paragraph breaks: U+000A-U+000D, U+0085, U+2028, U+2029.
bool isNewline(char32_t scalar);
// Space separators and tab, without the breaks.
bool isWhitespace(char32_t scalar);
bool isWhitespaceOrNewline(char32_t scalar);

// Removes whitespace and newlines (the Unicode sets above) from both ends.
QString trimmed(const QString& text);
// Removes whitespace but not newlines from both ends.
QString trimmedOfWhitespace(const QString& text);

// Equality by canonical equivalence: "é" as one scalar equals "e" with a combining accent.
bool canonicallyEqual(const QString& a, const QString& b);

} // namespace quendle::text
