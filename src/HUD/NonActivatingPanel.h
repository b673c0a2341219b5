#pragma once

#include <QWidget>

namespace quendle {

// The overlay's window: frameless, above every other window, on every workspace, left out of
// the taskbar and the pager, and never given the keyboard focus, so that the text still goes to
// the window the user dictates into. The program's other windows recognise it by its class.
class NonActivatingPanel : public QWidget {
    Q_OBJECT
public:
    explicit NonActivatingPanel(QWidget* parent = nullptr);

    // Lets every click through to the windows below, or takes them; the existing window is
    // switched, never recreated.
    void setIgnoresMouseEvents(bool ignores);
    bool ignoresMouseEvents() const { return m_ignoresMouse; }
    // Whether the desktop composites translucent windows; without it the panel is shaped.
    bool isTranslucent() const { return m_translucent; }
    // Shows the panel on top without activating it.
    void orderFront();
    // Cuts the window to the given shape where no compositor blends its corners.
    void setShape(const QRegion& shape);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyWindowFlags(Qt::WindowFlags flags);
    void refreshInputRegion();

    bool m_ignoresMouse = true;
    bool m_translucent = false;
};

} // namespace quendle
