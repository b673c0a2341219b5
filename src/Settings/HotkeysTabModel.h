#pragma once

#include "Hotkeys/Hotkey.h"
#include "Hotkeys/HotkeyAction.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace quendle {

class HotkeyManager;
class HotkeyRecorder;

// What the Hotkeys tab shows and does, without drawing: each action's binding, its options and
// warnings, why the hotkeys cannot work when they cannot, and the recording of a new hotkey for
// one action at a time, during which the hotkey matching is suspended. Every change is stored
// at once through the hotkey manager.
class HotkeysTabModel final : public QObject {
    Q_OBJECT

public:
    HotkeysTabModel(HotkeyManager& manager, HotkeyRecorder& recorder, QObject* parent = nullptr);
    // Ends a recording that still runs, storing nothing.
    ~HotkeysTabModel() override;

    std::optional<Hotkey> hotkey(HotkeyAction action) const;
    std::optional<HotkeyAction> recordingAction() const { return m_recordingAction; }
    // The sentence shown under a row whose recorded hotkey was refused, for that row alone.
    std::optional<QString> refusal(HotkeyAction action) const;

    // The hotkey engine's startup error, else the missing Accessibility, else nothing.
    std::optional<QString> blockingProblem() const;
    QString detail(HotkeyAction action) const;
    QStringList warnings(HotkeyAction action, const Hotkey& hotkey) const;
    // Whether any modifier of the hotkey has a left and a right key.
    static bool hasSidedModifier(const Hotkey& hotkey);

    void setInterceptsEvent(HotkeyAction action, bool on);
    void setDoubleTap(HotkeyAction action, bool on);
    void setDistinguishesSides(HotkeyAction action, bool on);
    void clear(HotkeyAction action);

    // Record or Stop of one row.
    void toggleRecording(HotkeyAction action);
    // Ends a recording, if one runs, storing nothing, and resumes the matching.
    void stopRecording();

Q_SIGNALS:
    void bindingsChanged();
    void blockingProblemChanged();
    void recordingActionChanged();

private:
    void update(HotkeyAction action, const std::function<void(Hotkey&)>& change);
    void captured(HotkeyAction action, const Hotkey& hotkey);
    void finishRecording();
    void setRecordingAction(std::optional<HotkeyAction> action);
    void setRefusal(std::optional<std::pair<HotkeyAction, QString>> refusal);

    HotkeyManager& m_manager;
    HotkeyRecorder& m_recorder;
    std::optional<HotkeyAction> m_recordingAction;
    std::optional<std::pair<HotkeyAction, QString>> m_refusal;
};

} // namespace quendle
