#pragma once

#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;

namespace quendle {

class BrenButton;
class OnboardingModel;
class TryItField;

// The screen after "Start dictating": a miniature desktop with a still overlay above a field
// that takes the keyboard, so the user's hotkey, pressed now, dictates into it; below, the
// hotkey and how to use it, or an offer to choose one when the style has lost its hotkey.
class FinishedScreen : public QWidget {
    Q_OBJECT
public:
    FinishedScreen(OnboardingModel& model, std::function<void()> openHotkeySettings,
        std::function<void()> close, QWidget* parent = nullptr);

    TryItField* tryIt() const { return m_tryIt; }
    QLabel* instruction() const { return m_instruction; }
    QLabel* explanation() const { return m_explanation; }
    QStringList shownCaps() const;
    QWidget* hotkeyPart() const { return m_hotkeyPart; }
    QWidget* choosePart() const { return m_choosePart; }
    BrenButton* chooseButton() const { return m_choose; }
    BrenButton* closeButton() const { return m_close; }

private:
    QWidget* makeTryItPanel();
    QWidget* makeTexts(std::function<void()> openHotkeySettings);
    void render();

    OnboardingModel& m_model;
    TryItField* m_tryIt = nullptr;
    QLabel* m_ready = nullptr;
    QWidget* m_hotkeyPart = nullptr;
    QLabel* m_instruction = nullptr;
    QHBoxLayout* m_caps = nullptr;
    QLabel* m_explanation = nullptr;
    QWidget* m_choosePart = nullptr;
    QLabel* m_oneThingLeft = nullptr;
    BrenButton* m_choose = nullptr;
    QLabel* m_menuBarNote = nullptr;
    BrenButton* m_close = nullptr;
};

} // namespace quendle
