#include "DesignSystem/Palette.h"

#include "Platform/Appearance/ColorScheme.h"

namespace quendle {

namespace {
QColor hex(unsigned rgb)
{
    return QColor::fromRgbF(
        ((rgb >> 16) & 0xFF) / 255.0F, ((rgb >> 8) & 0xFF) / 255.0F, (rgb & 0xFF) / 255.0F, 1.0F);
}

QColor rgb(double red, double green, double blue, double opacity = 1)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

// The warm near-black 281E14 and the warm white FFFAF0.
QColor black(double opacity)
{
    return rgb(40 / 255.0, 30 / 255.0, 20 / 255.0, opacity);
}
QColor white(double opacity)
{
    return rgb(1, 250 / 255.0, 240 / 255.0, opacity);
}

QColor pick(const QColor& light, const QColor& dark)
{
    return Palette::isDark() ? dark : light;
}
} // namespace

bool Palette::isDark()
{
    return ColorScheme::current().isDark();
}

QColor Palette::systemWhite(double opacity)
{
    return rgb(1, 1, 1, opacity);
}
QColor Palette::systemBlack(double opacity)
{
    return rgb(0, 0, 0, opacity);
}

QColor Palette::ink()
{
    return pick(hex(0x1E1D1B), hex(0xEDEBE7));
}
QColor Palette::secondary()
{
    return pick(hex(0x64605B), hex(0xAEAAA4));
}
QColor Palette::tertiary()
{
    return pick(hex(0x6E6A64), hex(0xA8A49D));
}
QColor Palette::window()
{
    return pick(hex(0xF4F3F0), hex(0x232220));
}
QColor Palette::titleBar()
{
    return pick(hex(0xEFEDEA), hex(0x2A2927));
}
QColor Palette::group()
{
    return pick(systemWhite(), hex(0x2D2C29));
}
QColor Palette::control()
{
    return pick(systemWhite(), hex(0x3C3B38));
}
QColor Palette::controlBorder()
{
    return pick(black(0.22), white(0.14));
}
QColor Palette::hairline()
{
    return pick(black(0.09), white(0.08));
}
QColor Palette::selection()
{
    return pick(black(0.07), white(0.09));
}
QColor Palette::track()
{
    return pick(black(0.14), white(0.16));
}
QColor Palette::sketchLines()
{
    return pick(black(0.18), white(0.20));
}
QColor Palette::desktop()
{
    return pick(hex(0xD8D4CD), hex(0x3B3936));
}
QColor Palette::hudMiniature()
{
    return pick(hex(0xFBFAF8), hex(0x2F2E2B));
}
QColor Palette::dockChrome()
{
    return pick(systemWhite(0.55), systemWhite(0.14));
}
QColor Palette::hud()
{
    return pick(rgb(0.988, 0.984, 0.976, 0.95), rgb(0.149, 0.145, 0.137, 0.93));
}
QColor Palette::hudEdge()
{
    return pick(black(0.16), white(0.12));
}
QColor Palette::accent()
{
    return pick(hex(0x2661A9), hex(0x3070BC));
}
QColor Palette::link()
{
    return pick(accent(), hex(0x80AFE8));
}
QColor Palette::recording()
{
    return pick(hex(0xC0352F), hex(0xF6857C));
}
QColor Palette::success()
{
    return pick(rgb(0.1584, 0.4845, 0.2576), rgb(0.4113, 0.7594, 0.4947));
}
QColor Palette::warningInk()
{
    return pick(rgb(0.5292, 0.3059, 0.0), rgb(0.9291, 0.7672, 0.4920));
}
QColor Palette::warningBackground()
{
    return pick(rgb(0.9919, 0.9263, 0.8198), rgb(0.2467, 0.1730, 0.0843));
}
QColor Palette::warningDot()
{
    return pick(rgb(0.9074, 0.5484, 0.0319), rgb(0.9553, 0.6441, 0.2172));
}
QColor Palette::markInk()
{
    return hex(0x1E1D1B);
}
QColor Palette::markTile()
{
    return hex(0xF7F1E6);
}

} // namespace quendle
