#pragma once

#include "Account/DictationNotice.h"
#include "HUD/HandsFree.h"
#include "HUD/OverlayState.h"
#include "Support/Clock.h"

#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>

namespace quendle {

class HUDContentView;
class NonActivatingPanel;

// The small floating overlay of a dictation. The coordinator drives it; it owns the window, its
// size and place for each state, which clicks it takes, and the timer that hides messages.
class OverlayHUD {
public:
    using State = OverlayState;

    explicit OverlayHUD(Clock& clock = Clock::system());
    ~OverlayHUD();
    OverlayHUD(const OverlayHUD&) = delete;
    OverlayHUD& operator=(const OverlayHUD&) = delete;

    // Shows a state where the "hudPosition" preference says. When it is off, nothing is shown
    // and a state still standing from before is hidden.
    void show(const State& state);
    void hide();
    // Hides only a message (failure, notice, hint).
    void dismissMessage();
    void setHandsFree(const std::optional<HandsFree>& status);
    void updateLevel(float level);

    std::function<void()> onStop;
    std::function<void(DictationNotice::Action)> onNoticeAction;

    const std::optional<State>& state() const { return m_state; }
    const std::optional<HandsFree>& handsFree() const { return m_handsFree; }
    // Null until the first show that is not switched off.
    NonActivatingPanel* panel() const { return m_panel.get(); }
    HUDContentView* content() const { return m_content; }
    bool hasPendingDismiss() const { return m_dismiss.isActive(); }

    QSizeF size(const State& state) const;
    bool acceptsClicks(const State& state) const;

private:
    void makePanel();
    void followScreens();
    // Sizes the panel for the state and puts it where it belongs on the screen.
    void place();
    double widestPanel() const;
    void reposition();
    void resizeInPlace();
    void applyPassThrough();
    void applyShape();
    void contentClicked();

    Clock& m_clock;
    std::unique_ptr<NonActivatingPanel> m_panel;
    HUDContentView* m_content = nullptr;
    Timer m_dismiss;
    std::optional<State> m_state;
    std::optional<HandsFree> m_handsFree;
};

} // namespace quendle
