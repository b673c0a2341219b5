#pragma once

#include "Settings/SettingsSelection.h"
#include "Settings/SettingsView.h"

#include <QPointer>
#include <QSize>
#include <memory>
#include <optional>

class QScreen;
class QWidget;

namespace quendle {

class HotkeyManager;

// Owns the one settings window of the process: made on the first show and kept, hidden, when
// the user closes it, so the next show brings back the same window on the tab chosen last.
// The window is 680 by 560, or as much of it as the screen's free area holds: past that the
// page scrolls. It keeps to that area when the screen changes.
class SettingsWindowController final {
public:
    explicit SettingsWindowController(HotkeyManager* hotkeys);
    ~SettingsWindowController();
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    // Makes the window if there is none, centres it when it is not on screen, brings it back
    // inside the screen's free area where it lies partly outside, and brings it to the front
    // with the keyboard focus.
    void show();
    // Selects the given tab first, when one is given and it is not already selected.
    void show(std::optional<SettingsView::Tab> selecting);

    SettingsSelection& selection() { return m_selection; }
    // The settings window; none before the first show.
    QWidget* window() const { return m_window.get(); }

    static constexpr int contentWidth = 680;
    static constexpr int contentHeight = 560;

private:
    void makeWindow();
    void fit();
    void keepOnScreen(bool centre);
    void watchScreen(QScreen* screen);

    HotkeyManager* m_hotkeys;
    SettingsSelection m_selection;
    std::unique_ptr<QWidget> m_window;
    QPointer<QScreen> m_watched;
    QSize m_frameExtra;
};

} // namespace quendle
