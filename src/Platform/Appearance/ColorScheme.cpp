#include "Platform/Appearance/ColorScheme.h"

#include "Platform/Appearance/DesktopColorScheme.h"

namespace quendle {

namespace {
std::shared_ptr<ColorScheme>& installed()
{
    static std::shared_ptr<ColorScheme> scheme;
    return scheme;
}
} // namespace

ColorScheme::~ColorScheme() = default;

const ColorScheme& ColorScheme::current()
{
    if (auto& scheme = installed())
        return *scheme;
    static DesktopColorScheme desktop;
    return desktop;
}

void ColorScheme::setCurrent(std::shared_ptr<ColorScheme> scheme)
{
    installed() = std::move(scheme);
}

} // namespace quendle
