/*
 * Converts locales and strings between Qt and ICU; both string types hold UTF-16, so the code
 * units are copied unchanged.
 */
#include "Icu.h"

namespace quendle::icu_support {

icu::Locale localeOf(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale converted
        = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    // A language tag that ICU rejects yields the root locale, not an error.
    return U_SUCCESS(status) ? converted : icu::Locale::getRoot();
}

icu::UnicodeString unicodeString(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString qString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace quendle::icu_support
