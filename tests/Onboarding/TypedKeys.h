#pragma once

#include "support/FinishTask.h"
#include "support/XTestKeyboard.h"

#include <QApplication>
#include <QString>
#include <QWidget>

namespace quendle::test {

// Keys a person types on the X server, by their key codes on the test server's keyboard, and
// where the keyboard goes with them.
class TypedKeys {
public:
    static constexpr unsigned tab = 23, enter = 36, space = 65, backspace = 22, shift = 50,
                              control = 37, letterA = 38, letterV = 55;

    bool isConnected() const { return m_keyboard.isConnected(); }
    void tap(unsigned key) { m_keyboard.tap(key); }
    // The key while a modifier is held.
    void chord(unsigned modifier, unsigned key)
    {
        m_keyboard.press(modifier);
        m_keyboard.tap(key);
        m_keyboard.release(modifier);
    }
    // Digits on the main rows: 1 to 9, then 0.
    void digits(const QString& text)
    {
        for (const QChar digit : text) {
            const int value = digit.digitValue();
            m_keyboard.tap(value == 0 ? 19u : unsigned(9 + value));
        }
    }

    static bool focusReaches(const QWidget* widget)
    {
        return spinUntil([&] { return QApplication::focusWidget() == widget; });
    }
    // Tab (or Shift+Tab) once, until the keyboard has moved on.
    bool moveFocus(bool backwards = false)
    {
        const QWidget* before = QApplication::focusWidget();
        if (backwards)
            chord(shift, tab);
        else
            tap(tab);
        return spinUntil([&] { return QApplication::focusWidget() != before; });
    }
    // Tabs forwards until the widget holds the keyboard, at most the given number of stops.
    bool tabTo(const QWidget* widget, int stops = 8)
    {
        for (int step = 0; step < stops; ++step) {
            if (QApplication::focusWidget() == widget)
                return true;
            if (!moveFocus())
                return false;
        }
        return QApplication::focusWidget() == widget;
    }

private:
    XTestKeyboard m_keyboard;
};

} // namespace quendle::test
