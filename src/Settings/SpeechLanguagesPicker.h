#pragma once

#include "Transcription/SpokenLanguages.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace quendle {

// What the speech-languages section shows, without drawing: the summary of the setting, the
// grid's order (fixed when the section comes on screen, so tiles never move under the pointer)
// and the codes a search leaves in the grid.
class SpeechLanguagesPicker {
public:
    // The count line's number part, never localized: " · 2 ".
    static QString countPiece(const SpokenLanguages& languages);

    // Fixes the order from the setting of this moment.
    void appear(const SpokenLanguages& languages, const QLocale& locale = QLocale());
    const QStringList& order() const { return m_order; }

    // Without a query: the common languages and the picked ones. With one: every language whose
    // name, own name or code contains it, ignoring case and diacritics.
    QStringList visible(const SpokenLanguages& languages, const QString& query,
        const QLocale& locale = QLocale()) const;

private:
    QStringList m_order;
};

} // namespace quendle
