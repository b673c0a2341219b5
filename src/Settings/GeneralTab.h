#pragma once

#include <QWidget>
#include <memory>
#include <vector>

class QLabel;

namespace quendle {

class BrenSlider;
class GeneralTabModel;
class HotkeyManager;
class LoginItem;
class PillSwitch;
class PositionChoice;
class SpeechLanguagesSection;

// The General tab: the spoken languages, where the recording indicator shows, the sounds, the
// double-tap speed and opening at login. Each control writes through the tab's own model.
class GeneralTab final : public QWidget {
    Q_OBJECT

public:
    // Null login item: the desktop's own.
    explicit GeneralTab(HotkeyManager* manager, std::shared_ptr<LoginItem> loginItem = {},
        QWidget* parent = nullptr);
    ~GeneralTab() override;

    GeneralTabModel& model() { return *m_model; }
    SpeechLanguagesSection* languages() const { return m_languages; }
    const std::vector<PositionChoice*>& positions() const { return m_positions; }
    PillSwitch* soundSwitch() const { return m_sounds; }
    BrenSlider* slider() const { return m_slider; }
    QLabel* windowValue() const { return m_windowValue; }
    PillSwitch* loginSwitch() const { return m_login; }
    QLabel* loginError() const { return m_loginError; }

    // The double-tap window as the tab shows it: two fraction digits in the user's locale.
    static QString formattedWindow(double seconds);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeIndicatorGroup();
    QWidget* makeSettingsCard();
    QWidget* makeDoubleTapBlock();
    QWidget* makeLoginBlock();
    void connectModel();

    HotkeyManager* m_manager;
    std::unique_ptr<GeneralTabModel> m_model;
    SpeechLanguagesSection* m_languages = nullptr;
    std::vector<PositionChoice*> m_positions;
    PillSwitch* m_sounds = nullptr;
    BrenSlider* m_slider = nullptr;
    QLabel* m_windowValue = nullptr;
    PillSwitch* m_login = nullptr;
    QLabel* m_loginError = nullptr;
};

} // namespace quendle
