#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <memory>

namespace quendle::test {

// A colour scheme the test sets; installed for the life of the object.
class ScopedColorScheme {
public:
    explicit ScopedColorScheme(bool dark);
    ~ScopedColorScheme();
    ScopedColorScheme(const ScopedColorScheme&) = delete;
    ScopedColorScheme& operator=(const ScopedColorScheme&) = delete;

    void setDark(bool dark);

private:
    class Fixed;
    std::shared_ptr<Fixed> m_scheme;
};

} // namespace quendle::test
