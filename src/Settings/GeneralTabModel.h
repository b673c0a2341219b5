#pragma once

#include "HUD/HUDPosition.h"
#include "Transcription/SpokenLanguages.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quendle {

class LoginItem;

// The General tab's values: each is written to the user defaults the moment it is assigned,
// also when it did not change; observers hear only of real changes. The switch for opening at
// login registers the program as its own login item and keeps the reason of a failed change.
class GeneralTabModel final : public QObject {
    Q_OBJECT

public:
    // Null stands for the desktop's own login item.
    explicit GeneralTabModel(std::shared_ptr<LoginItem> loginItem = {}, QObject* parent = nullptr);
    ~GeneralTabModel() override;

    const SpokenLanguages& spokenLanguages() const { return m_spokenLanguages; }
    void setSpokenLanguages(const SpokenLanguages& value);
    HUDPosition hudPosition() const { return m_hudPosition; }
    void setHudPosition(HUDPosition value);
    bool playsSounds() const { return m_playsSounds; }
    void setPlaysSounds(bool value);
    double doubleTapWindow() const { return m_doubleTapWindow; }
    // Writes the preference, then calls onHotkeySettingChanged.
    void setDoubleTapWindow(double seconds);

    bool launchesAtLogin() const { return m_launchesAtLogin; }
    const std::optional<QString>& launchAtLoginError() const { return m_launchAtLoginError; }

    std::function<void()> onHotkeySettingChanged;

    // Reads every value again and writes it back with its fallback; reads the login item.
    void load();
    // Registers or unregisters; the switch then follows the status the desktop reports.
    void setLaunchAtLogin(bool on);

Q_SIGNALS:
    void spokenLanguagesChanged();
    void hudPositionChanged();
    void playsSoundsChanged();
    void doubleTapWindowChanged();
    void launchesAtLoginChanged();
    void launchAtLoginErrorChanged();

private:
    void setLaunchesAtLogin(bool value);
    void setLaunchAtLoginError(std::optional<QString> value);
    bool loginItemEnabled() const;

    std::shared_ptr<LoginItem> m_loginItem;
    SpokenLanguages m_spokenLanguages;
    HUDPosition m_hudPosition;
    bool m_playsSounds;
    double m_doubleTapWindow;
    bool m_launchesAtLogin = false;
    std::optional<QString> m_launchAtLoginError;
};

} // namespace quendle
