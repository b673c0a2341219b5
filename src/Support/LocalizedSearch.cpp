#include "LocalizedSearch.h"

#include "Support/Icu.h"

#include <memory>
#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>

namespace quendle {

namespace {

// Compares base letters only, so that case and accents do not count: the locale's collation at
// primary strength, unless it keeps capitals and small letters apart even there (the POSIX
// locale's does: it sorts ASCII by code), in which case the root collation stands in.
std::unique_ptr<icu::RuleBasedCollator> baseLetterCollator(const QLocale& locale)
{
    for (const icu::Locale& icuLocale : { icu_support::localeOf(locale), icu::Locale::getRoot() }) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icuLocale, status));
        if (U_FAILURE(status) || !dynamic_cast<icu::RuleBasedCollator*>(collator.get()))
            continue;
        collator->setStrength(icu::Collator::PRIMARY);
        status = U_ZERO_ERROR;
        if (collator->compare(icu::UnicodeString(u"a"), icu::UnicodeString(u"A"), status)
                == UCOL_EQUAL
            && U_SUCCESS(status))
            return std::unique_ptr<icu::RuleBasedCollator>(
                static_cast<icu::RuleBasedCollator*>(collator.release()));
    }
    return nullptr;
}

} // namespace

bool LocalizedSearch::contains(const QString& text, const QString& query, const QLocale& locale)
{
    if (query.isEmpty())
        return true;
    if (text.isEmpty())
        return false;
    const std::unique_ptr<icu::RuleBasedCollator> rules = baseLetterCollator(locale);
    if (!rules)
        return text.contains(query, Qt::CaseInsensitive);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = icu_support::unicodeString(query);
    const icu::UnicodeString target = icu_support::unicodeString(text);
    icu::StringSearch search(pattern, target, rules.get(), nullptr, status);
    if (U_FAILURE(status))
        return text.contains(query, Qt::CaseInsensitive);
    const int32_t found = search.first(status);
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

} // namespace quendle
