#pragma once

#include <QLocale>
#include <QString>

namespace quendle {

// Whether a text contains a query as a person searching means it: letters compared without
// regard to case or diacritics ("deu" finds "Deutsch", "e" finds "é"), by the rules of a
// locale's collation, in every locale (the POSIX one included).
class LocalizedSearch {
public:
    LocalizedSearch() = delete;

    static bool contains(const QString& text, const QString& query, const QLocale& locale);
};

} // namespace quendle
