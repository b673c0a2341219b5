#include "DesignSystem/WindowColours.h"

#include "DesignSystem/Palette.h"
#include "Platform/Appearance/ColorScheme.h"

#include <QPalette>
#include <QWidget>

namespace quendle {

namespace {

// The colour `top` painted over `bottom`: Qt's style draws some roles opaque.
QColor over(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
        float(top.greenF() * a + bottom.greenF() * (1 - a)),
        float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

void repaintAll(QWidget& window)
{
    window.update();
    for (QWidget* child : window.findChildren<QWidget*>())
        child->update();
}

} // namespace

QPalette WindowColours::current()
{
    const QColor window = Palette::window();
    const QColor ink = Palette::ink();
    QPalette palette;
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, ink);
        palette.setColor(group, QPalette::Base, Palette::control());
        palette.setColor(group, QPalette::AlternateBase, Palette::group());
        palette.setColor(group, QPalette::Text, ink);
        palette.setColor(group, QPalette::PlaceholderText, Palette::tertiary());
        palette.setColor(group, QPalette::Button, Palette::control());
        palette.setColor(group, QPalette::ButtonText, ink);
        palette.setColor(group, QPalette::BrightText, Palette::systemWhite());
        palette.setColor(group, QPalette::Highlight, Palette::accent());
        palette.setColor(group, QPalette::HighlightedText, Palette::systemWhite());
        palette.setColor(group, QPalette::Link, Palette::accent());
        palette.setColor(group, QPalette::LinkVisited, Palette::accent());
        palette.setColor(group, QPalette::ToolTipBase, Palette::group());
        palette.setColor(group, QPalette::ToolTipText, ink);
        // The bevels and grooves of the scroll bars.
        palette.setColor(group, QPalette::Light, over(Palette::selection(), Palette::control()));
        palette.setColor(group, QPalette::Midlight, over(Palette::hairline(), window));
        palette.setColor(group, QPalette::Mid, over(Palette::track(), window));
        palette.setColor(group, QPalette::Dark, over(Palette::controlBorder(), window));
        palette.setColor(group, QPalette::Shadow, over(Palette::controlBorder(), window));
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, window);
    palette.setColor(QPalette::Disabled, QPalette::Base, Palette::control());
    palette.setColor(QPalette::Disabled, QPalette::Button, Palette::control());
    for (const QPalette::ColorRole role :
        { QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText })
        palette.setColor(QPalette::Disabled, role, Palette::tertiary());
    return palette;
}

void WindowColours::follow(QWidget& window)
{
    window.setPalette(current());
    window.setAutoFillBackground(true);
    ColorScheme::observeChanges(&window, [&window] {
        window.setPalette(current());
        repaintAll(window);
    });
}

} // namespace quendle
