#pragma once

#include <QString>
#include <QStringList>

namespace quendle {

// The five most recent transcripts of this run, newest first, in memory only.
class TranscriptHistory {
public:
    static constexpr int capacity = 5;
    static constexpr int menuLabelLimit = 45;

    void record(const QString& text);
    const QStringList& entries() const { return m_entries; }
    static void copyToClipboard(const QString& text);
    static QString menuLabel(const QString& text, int limit = menuLabelLimit);

private:
    QStringList m_entries;
};

} // namespace quendle
