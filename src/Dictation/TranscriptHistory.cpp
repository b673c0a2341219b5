/*
 * Keeps a short list of distinct transcripts and turns an entry into clipboard text or a one-line
 * menu label. Only record() changes the list; the clipboard and label functions are static and
 * work on whatever text they are given.
 */
#include "TranscriptHistory.h"

#include "Support/Text.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quendle {

namespace {

// A character whose first scalar is a break separates lines, so "\r\n" is one break.
bool isLineBreak(const QString& character)
{
    return !character.isEmpty() && text::isNewline(character.toUcs4().constFirst());
}

QString joinedLines(const QString& text)
{
    QStringList lines;
    QString line;
    for (const QString& character : text::characters(text)) {
        if (!isLineBreak(character)) {
            line += character;
            continue;
        }
        // Empty lines are dropped, so "a\n\nb" becomes "a b" with a single space.
        if (!line.isEmpty())
            lines.append(line);
        line.clear();
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines.join(QLatin1Char(' '));
}

} // namespace

void TranscriptHistory::record(const QString& text)
{
    const QString entry = text::trimmed(text);
    if (entry.isEmpty())
        return;
    // Removing an equal entry before prepending moves repeated text to the front: with A, B
    // stored, recording B gives B, A.
    m_entries.removeIf(
        [&](const QString& existing) { return text::canonicallyEqual(existing, entry); });
    m_entries.prepend(entry);
    while (m_entries.size() > capacity)
        m_entries.removeLast();
}

void TranscriptHistory::copyToClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QString TranscriptHistory::menuLabel(const QString& text, int limit)
{
    const QString line = joinedLines(text);
    if (text::characterCount(line) < limit)
        return line;
    // The ellipsis takes one place of the limit, and trimming first avoids a gap before it.
    return text::trimmedOfWhitespace(text::leftCharacters(line, limit - 1)) + QChar(0x2026);
}

} // namespace quendle
