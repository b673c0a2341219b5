#pragma once

#include <unicode/locid.h>

namespace quendle::test {

// Makes `name` the user's locale for ICU formatting for a test's scope.
class ScopedIcuLocale {
public:
    explicit ScopedIcuLocale(const char* name)
        : m_previous(icu::Locale::getDefault())
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~ScopedIcuLocale()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_previous, status);
    }
    ScopedIcuLocale(const ScopedIcuLocale&) = delete;
    ScopedIcuLocale& operator=(const ScopedIcuLocale&) = delete;

private:
    icu::Locale m_previous;
};

} // namespace quendle::test
