/*
 * Searches by ICU collation, and falls back to Qt's case-insensitive search when the collator or
 * the search cannot be set up.
 */
#include "LocalizedSearch.h"

#include "Support/Icu.h"

#include <memory>
#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>

namespace quendle {

bool LocalizedSearch::contains(const QString& text, const QString& query, const QLocale& locale)
{
    // Tested first, so an empty query matches even an empty text; ICU's search accepts neither as
    // empty.
    if (query.isEmpty())
        return true;
    if (text.isEmpty())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu_support::localeOf(locale);
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icuLocale, status));
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (U_FAILURE(status) || !rules)
        return text.contains(query, Qt::CaseInsensitive);
    // Primary strength: base letters only, so case and accents do not count.
    rules->setStrength(icu::Collator::PRIMARY);
    const icu::UnicodeString pattern = icu_support::unicodeString(query);
    const icu::UnicodeString target = icu_support::unicodeString(text);
    // The search borrows the collator, which must outlive it.
    icu::StringSearch search(pattern, target, rules, nullptr, status);
    // This fallback ignores case but not accents, so "e" does not find "é" here.
    if (U_FAILURE(status))
        return text.contains(query, Qt::CaseInsensitive);
    const int32_t found = search.first(status);
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

} // namespace quendle
