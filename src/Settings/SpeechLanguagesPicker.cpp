/*
 * Filters a remembered list of language codes. appear has to run before visible, which walks that
 * list in its order and returns nothing while it is empty.
 */
#include "SpeechLanguagesPicker.h"

#include "Support/LocalizedSearch.h"
#include "Support/Text.h"

namespace quendle {

QString SpeechLanguagesPicker::countPiece(const SpokenLanguages& languages)
{
    return QStringLiteral(" \u00B7 %1 ").arg(languages.picked.size());
}

void SpeechLanguagesPicker::appear(const SpokenLanguages& languages, const QLocale& locale)
{
    m_order = languages.ordered(locale);
}

QStringList SpeechLanguagesPicker::visible(
    const SpokenLanguages& languages, const QString& query, const QLocale& locale) const
{
    // A query of blanks alone trims to empty and so counts as no query.
    const QString trimmed = text::trimmedOfWhitespace(query);
    QStringList codes;
    for (const QString& code : m_order) {
        if (trimmed.isEmpty()) {
            if (languages.picked.contains(code) || SpokenLanguages::popular().contains(code))
                codes << code;
            continue;
        }
        // The native name is optional; without one, only the name and the code are compared.
        const auto native = SpokenLanguages::nativeName(code, locale);
        if (LocalizedSearch::contains(SpokenLanguages::name(code, locale), trimmed, locale)
            || (native && LocalizedSearch::contains(*native, trimmed, locale))
            || LocalizedSearch::contains(code, trimmed, locale))
            codes << code;
    }
    return codes;
}

} // namespace quendle
