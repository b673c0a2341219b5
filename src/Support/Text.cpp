/*
 * Splits, counts, cuts, trims and compares text by Unicode rules instead of by UTF-16 unit. The
 * character functions walk grapheme boundaries, while trimming walks whole scalars through one
 * shared helper that takes the set to strip as a predicate. Nothing here keeps state between
 * calls.
 */
#include "Text.h"

#include <QTextBoundaryFinder>

namespace quendle::text {

namespace {

template <typename Predicate> QString trimmedBy(const QString& text, Predicate isTrimmed)
{
    // UCS-4 makes a surrogate pair one element, so the predicate sees whole scalars.
    const QList<uint> scalars = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = scalars.size();
    while (begin < end && isTrimmed(scalars[begin]))
        ++begin;
    // Stopping at begin keeps the range valid when everything is trimmed: three spaces give begin
    // 3 and end 3, hence an empty string.
    while (end > begin && isTrimmed(scalars[end - 1]))
        --end;
    if (begin == 0 && end == scalars.size())
        return text;
    return QString::fromUcs4(
        reinterpret_cast<const char32_t*>(scalars.constData() + begin), end - begin);
}

} // namespace

QStringList characters(const QString& text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype position = finder.position();
        // Pieces run from one boundary to the next: "ab" has boundaries 1 and 2 and yields "a" and
        // "b".
        if (position > start)
            result.append(text.mid(start, position - start));
        start = position;
    }
    return result;
}

qsizetype characterCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1 && finder.position() > 0)
        ++count;
    return count;
}

QString leftCharacters(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (finder.position() == 0)
            continue;
        // For "abc" and a count of 2, the second boundary is at 2 and "ab" is returned; a shorter
        // text runs out of boundaries and comes back whole.
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

bool isNewline(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhitespace(char32_t c)
{
    // The category includes the no-break space U+00A0.
    return c == 0x09 || QChar::category(c) == QChar::Separator_Space;
}

bool isWhitespaceOrNewline(char32_t c)
{
    return isWhitespace(c) || isNewline(c);
}

QString trimmed(const QString& text)
{
    return trimmedBy(text, isWhitespaceOrNewline);
}

QString trimmedOfWhitespace(const QString& text)
{
    return trimmedBy(text, isWhitespace);
}

bool canonicallyEqual(const QString& a, const QString& b)
{
    // Identical strings skip the normalization. Form D leaves compatibility characters alone, so
    // the "fi" ligature does not equal "fi".
    return a == b
        || a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

} // namespace quendle::text
