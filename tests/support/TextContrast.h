#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QImage;
class QWidget;

namespace quendle::test {

// How well the texts of a window read, from what the X screen shows of it: for each text that
// shows (a label, the title of a button, a field's text or placeholder, digits drawn by hand),
// the contrast between its most common colour, what lies behind the text, and the colour of
// its glyphs, the one that stands out most from it. Disabled controls, drawn dimmed, are left
// out. Text of 24 pixels, or of 18.7 pixels in bold, is large.
class TextContrast {
public:
    static constexpr double needed = 4.5;
    static constexpr double neededLarge = 3;

    // The contrast ratio of two colours, 1 to 21.
    static double ratio(const QColor& a, const QColor& b);

    explicit TextContrast(QWidget& window);
    // The texts measured, each as "name: ratio on background".
    const QStringList& measured() const { return m_measured; }
    // Those that read below what they need.
    const QStringList& unreadable() const { return m_unreadable; }

private:
    void measure(QWidget& text, const QImage& screen);

    QStringList m_measured;
    QStringList m_unreadable;
};

// The mean lightness (0...255) of what the X screen shows of the widget.
int shownLightness(const QWidget& widget);

} // namespace quendle::test
