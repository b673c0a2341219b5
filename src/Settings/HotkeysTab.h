#pragma once

#include "Hotkeys/Hotkey.h"
#include "Hotkeys/HotkeyAction.h"
#include "Settings/HotkeyRecorder.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLayout;
class QVBoxLayout;

namespace quendle {

class HotkeyManager;
class HotkeyRecorder;
class HotkeysTabModel;

// The Hotkeys tab: one row per action with its hotkey, Record and Clear, the binding's options
// and warnings, and a banner when the hotkeys cannot work. A recording ends, storing nothing,
// when the tab goes away, when any window of the program closes and when the program stops
// being the active one.
class HotkeysTab final : public QWidget {
    Q_OBJECT

public:
    // Null recorder: one of the tab's own on the program's key events.
    HotkeysTab(HotkeyManager& manager, std::function<void()> showPermissions,
        std::unique_ptr<HotkeyRecorder> recorder = {}, QWidget* parent = nullptr);
    ~HotkeysTab() override;

    HotkeysTabModel& model() { return *m_model; }
    HotkeyRecorder& recorder() { return *m_recorder; }

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    QWidget* makeBanner(const QString& problem);
    QWidget* makeRow(HotkeyAction action);
    // The line and the options are layouts, not widgets: a widget would clip the focus rings
    // that its controls draw around themselves.
    QLayout* makeLine(HotkeyAction action, const std::optional<Hotkey>& hotkey);
    QWidget* makeCombinationField(const std::optional<Hotkey>& hotkey, bool isRecording);
    QLayout* makeOptions(HotkeyAction action, const Hotkey& hotkey);

    HotkeyManager& m_manager;
    std::function<void()> m_showPermissions;
    std::unique_ptr<HotkeyRecorder> m_recorder;
    std::unique_ptr<HotkeysTabModel> m_model;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace quendle
