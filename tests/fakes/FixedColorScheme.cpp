/*
 * Installs a settable scheme as the current one while a ScopedColorScheme lives. setDark() stores
 * the new value before observers are notified, so they read it.
 */
#include "fakes/FixedColorScheme.h"

namespace quendle::test {

class ScopedColorScheme::Fixed final : public ColorScheme {
public:
    bool dark = false;
    bool isDark() const override { return dark; }
    void set(bool value)
    {
        dark = value;
        notifyChanged();
    }
};

ScopedColorScheme::ScopedColorScheme(bool dark)
    : m_scheme(std::make_shared<Fixed>())
{
    // Set directly, without a change notification.
    m_scheme->dark = dark;
    ColorScheme::setCurrent(m_scheme);
}

ScopedColorScheme::~ScopedColorScheme()
{
    ColorScheme::setCurrent(nullptr);
}

void ScopedColorScheme::setDark(bool dark)
{
    m_scheme->set(dark);
}

} // namespace quendle::test
