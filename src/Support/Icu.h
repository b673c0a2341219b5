#pragma once

#include <QLocale>
#include <QString>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quendle::icu_support {

// The ICU locale of a Qt locale (language, script and territory); the C locale is ICU's POSIX
// English.
icu::Locale localeOf(const QLocale& locale);

icu::UnicodeString unicodeString(const QString& text);
QString qString(const icu::UnicodeString& text);

} // namespace quendle::icu_support
