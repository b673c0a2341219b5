#include "HotkeysTabModel.h"

#include "Hotkeys/HotkeyManager.h"
#include "Hotkeys/SystemShortcuts.h"
#include "Permissions/PermissionsService.h"
#include "Preferences/Preferences.h"
#include "Settings/HotkeyRecorder.h"
#include "Support/Localized.h"

#include <QCoreApplication>

namespace quendle {

HotkeysTabModel::HotkeysTabModel(HotkeyManager& manager, HotkeyRecorder& recorder, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_recorder(recorder)
{
    connect(
        &m_manager.store(), &HotkeyStore::bindingsChanged, this, &HotkeysTabModel::bindingsChanged);
    connect(&m_manager, &HotkeyManager::startupErrorChanged, this,
        &HotkeysTabModel::blockingProblemChanged);
}

HotkeysTabModel::~HotkeysTabModel()
{
    // Either test suffices, since the recorder belongs to the caller and can run without a target
    // here. finishRecording is not used because it would emit a signal from an object that is
    // being destroyed.
    if (m_recordingAction || m_recorder.isRecording()) {
        m_recorder.end();
        m_manager.setSuspended(false);
    }
    // Both callbacks capture this, and the recorder can live longer than the model.
    m_recorder.onCapture = nullptr;
    m_recorder.onCancel = nullptr;
}

std::optional<Hotkey> HotkeysTabModel::hotkey(HotkeyAction action) const
{
    return m_manager.store().hotkey(action);
}

std::optional<QString> HotkeysTabModel::refusal(HotkeyAction action) const
{
    // One refusal is held for the whole tab, so a new one replaces that of another row.
    if (m_refusal && m_refusal->first == action)
        return m_refusal->second;
    return std::nullopt;
}

std::optional<QString> HotkeysTabModel::blockingProblem() const
{
    if (m_manager.startupError())
        return m_manager.startupError();
    // Each state other than granted counts as missing.
    if (PermissionsService::state(Permission::accessibility) == PermissionState::granted)
        return std::nullopt;
    return localized("Without Accessibility the hotkeys do not fire.");
}

QString HotkeysTabModel::detail(HotkeyAction action) const
{
    if (action == HotkeyAction::dictateRaw && !Preferences::polishEnabled())
        return localized("While clean-up is off, works like an ordinary dictation.");
    return action.detail();
}

QStringList HotkeysTabModel::warnings(HotkeyAction action, const Hotkey& hotkey) const
{
    QStringList warnings;
    // One sentence is added per conflicting action, so a hotkey that clashes with two others gets
    // it twice.
    for (std::size_t i = 0; i < m_manager.store().actionsConflicting(hotkey, action).size(); ++i)
        warnings << localized("Already assigned to another action here.");
    if (SystemShortcuts::conflict(hotkey))
        warnings << localized("The desktop already uses this shortcut. It will still be assigned.");
    // A doubleTap or holdModifier binding acts on the modifier key itself, so intercepting it gets
    // this warning; a press binding does not.
    if (hotkey.trigger != Hotkey::Trigger::press && hotkey.interceptsEvent)
        warnings << localized(
            "Swallowing a modifier stops it doing its normal job. Usually you want this off.");
    return warnings;
}

bool HotkeysTabModel::hasSidedModifier(const Hotkey& hotkey)
{
    // A hotkey without modifiers gives false, as any_of does on an empty range.
    return std::any_of(hotkey.modifiers.begin(), hotkey.modifiers.end(),
        [](const ModifierKey& key) { return key.side != ModifierKey::Side::only; });
}

void HotkeysTabModel::setInterceptsEvent(HotkeyAction action, bool on)
{
    update(action, [on](Hotkey& hotkey) { hotkey.interceptsEvent = on; });
}

void HotkeysTabModel::setDoubleTap(HotkeyAction action, bool on)
{
    // The old trigger is not looked at: switching off gives holdModifier even to a press binding,
    // so offer this only for bindings made of modifiers.
    update(action, [on](Hotkey& hotkey) {
        hotkey.trigger = on ? Hotkey::Trigger::doubleTap : Hotkey::Trigger::holdModifier;
    });
}

void HotkeysTabModel::setDistinguishesSides(HotkeyAction action, bool on)
{
    update(action, [on](Hotkey& hotkey) { hotkey.distinguishesSides = on; });
}

void HotkeysTabModel::clear(HotkeyAction action)
{
    m_manager.set(std::nullopt, action);
}

void HotkeysTabModel::update(HotkeyAction action, const std::function<void(Hotkey&)>& change)
{
    // The change is made on a local copy and takes effect only through set. An action without a
    // binding is left alone, so an option cannot create one.
    std::optional<Hotkey> hotkey = this->hotkey(action);
    if (!hotkey)
        return;
    change(*hotkey);
    m_manager.set(*hotkey, action);
}

// A recording that already runs goes on for the new row: only its target changes.
void HotkeysTabModel::toggleRecording(HotkeyAction action)
{
    if (m_recordingAction == action) {
        stopRecording();
        return;
    }
    // The refusal of an earlier attempt goes first, so the row starts without an old sentence.
    setRefusal(std::nullopt);
    setRecordingAction(action);
    m_manager.setSuspended(true);
    // The action is captured by value. When the recording moves from one row to another, this
    // replaces the callback, and the keys pressed next go to the new row.
    m_recorder.onCapture = [this, action](const Hotkey& hotkey) { captured(action, hotkey); };
    m_recorder.onCancel = [this] { finishRecording(); };
    m_recorder.begin();
}

// Escape never reaches the matching as part of a hotkey (it always cancels), so a chord with
// it could never fire: it is refused, said so, and the recording goes on.
void HotkeysTabModel::captured(HotkeyAction action, const Hotkey& hotkey)
{
    if (hotkey.keyCode == HotkeyRecorder::escapeKeyCode) {
        setRefusal(std::pair(action,
            localized("Esc always cancels, so it cannot be part of a hotkey. Press other keys.")));
        // The target and the suspension stay as they are; only the recorder is started again.
        m_recorder.begin();
        return;
    }
    m_manager.set(hotkey, action);
    finishRecording();
}

void HotkeysTabModel::stopRecording()
{
    m_recorder.end();
    // The target is read after end(), so finishRecording is skipped when no row is recording by
    // then.
    if (m_recordingAction)
        finishRecording();
}

void HotkeysTabModel::finishRecording()
{
    setRecordingAction(std::nullopt);
    m_manager.setSuspended(false);
}

void HotkeysTabModel::setRecordingAction(std::optional<HotkeyAction> action)
{
    // Setting the same target again emits nothing, so a view is not rebuilt for no change.
    if (m_recordingAction == action)
        return;
    m_recordingAction = action;
    Q_EMIT recordingActionChanged();
}

void HotkeysTabModel::setRefusal(std::optional<std::pair<HotkeyAction, QString>> refusal)
{
    if (m_refusal == refusal)
        return;
    m_refusal = std::move(refusal);
    // Refusals share the signal of the recording target, so one connection keeps a row's whole
    // recording state current.
    Q_EMIT recordingActionChanged();
}

} // namespace quendle
