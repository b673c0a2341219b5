#pragma once

#include "Onboarding/OnboardingModel.h"
#include "Onboarding/SignInView.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace quendle {

class ApplicationActivation;
class BrenButton;
class Card;
class DictationStylePicker;
class FinishedScreen;
class LinkButton;
class ProgressCapsules;
class StepRow;

// The root of the first-run window. Owns the onboarding model and shows one of three screens:
// the finished screen once the user finished, the sign-in screen while service mode has no
// account, otherwise the checklist (header, dictation style picker, card of steps, footer).
// Keeps the model current: a refresh when shown and whenever the program becomes active.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    enum class Screen { finished, signIn, checklist };

    OnboardingView(HotkeyManager& hotkeys, std::function<void()> openHotkeySettings,
        std::function<void()> close, OnboardingModel::Environment environment = {},
        QWidget* parent = nullptr);
    ~OnboardingView() override;

    static constexpr int width = 540;

    // The first that holds: finished, sign-in needed, else the checklist.
    static Screen screenFor(const OnboardingModel& model);
    // "All set" once complete, else the count of done steps over the mode's steps ("2 / 4").
    static QString progressText(const OnboardingModel& model);

    OnboardingModel& model() { return *m_model; }
    Screen screen() const { return m_screen; }
    QString tryItText() const;

    QWidget* checklist() const { return m_checklist; }
    SignInView* signIn() const { return m_signIn; }
    FinishedScreen* finishedScreen() const { return m_finished; }
    DictationStylePicker* picker() const { return m_picker; }
    const std::vector<StepRow*>& rows() const { return m_rows; }
    QLabel* subtitle() const { return m_subtitle; }
    QLabel* progressCount() const { return m_count; }
    ProgressCapsules* capsules() const { return m_capsules; }
    LinkButton* laterButton() const { return m_later; }
    BrenButton* startButton() const { return m_start; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeChecklist();
    QWidget* makeHeader();
    QWidget* makeFooter();
    void rebuildRows();
    void render();
    void showScreen(Screen screen);
    void retireSignIn();
    void keepFocusThroughKeyCheck();
    void focusAfterKey();
    StepRow* row(OnboardingStep step) const;

    std::unique_ptr<OnboardingModel> m_model;
    std::function<void()> m_openHotkeySettings;
    std::function<void()> m_close;
    std::unique_ptr<ApplicationActivation> m_activation;
    QVBoxLayout* m_screens = nullptr;
    Screen m_screen = Screen::checklist;
    QWidget* m_checklist = nullptr;
    QPointer<SignInView> m_signIn;
    FinishedScreen* m_finished = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    DictationStylePicker* m_picker = nullptr;
    Card* m_card = nullptr;
    std::vector<StepRow*> m_rows;
    std::vector<OnboardingStep> m_rowSteps;
    ProgressCapsules* m_capsules = nullptr;
    QLabel* m_count = nullptr;
    LinkButton* m_later = nullptr;
    BrenButton* m_start = nullptr;
    // A key accepted from the key row: the keyboard goes on once the step shows done.
    bool m_focusAfterKey = false;
};

} // namespace quendle
