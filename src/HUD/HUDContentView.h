#pragma once

#include "HUD/HandsFree.h"
#include "HUD/OverlayState.h"
#include "Support/Clock.h"

#include <QFont>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

namespace quendle {

// Draws everything inside the recording overlay: the level meter, the processing wave, the
// failure line with its draining bar, the notice with its button, the hint, and the hands-free
// capsule with its clock, countdown, stop control and key hint. It decides nothing: the overlay
// gives it a state and a hands-free status, the meter loop gives it levels.
class HUDStopButton;

class HUDContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr int historyLength = 14;
    using History = std::array<double, historyLength>;

    struct HintPiece {
        QString text;
        bool isKey = false;
        bool operator==(const HintPiece&) const = default;
    };

    explicit HUDContentView(Clock& clock = Clock::system(), QWidget* parent = nullptr);

    // Stores the state, flattens the meter for a new recording and restarts the animation clock.
    void apply(const OverlayState& state);
    // Redraws only when the status differs from the one shown.
    void setHandsFree(const std::optional<HandsFree>& status);
    // One audio level (RMS, linear) onto the end of the meter.
    void updateLevel(float level);
    void stopAnimating();

    std::function<void()> onClick;
    std::function<void()> onStop;

    const OverlayState& state() const { return m_state; }
    const std::optional<HandsFree>& handsFree() const { return m_handsFree; }
    const History& history() const { return m_history; }
    double phase() const { return m_phase; }
    bool isAnimating() const { return m_ticker.isActive(); }
    // How many redraws were asked for; a redraw is never asked twice for one change.
    int redrawRequests() const { return m_redrawRequests; }

    // The largest of the last four levels, at most 1.
    double envelope() const;
    // In the view's own coordinates (y grows downward).
    QRectF capsuleRect() const;
    QRectF stopButtonRect() const;

    // The failure pill: as wide as the sentence on one line, at least 260 and at most `widest`;
    // past that the sentence wraps and the pill grows a line at a time.
    static QSizeF failureSize(const QString& sentence, double widest);
    // The corners of the panel behind a state of that height: the round ends of a one-line pill,
    // which a taller failure pill keeps.
    static double panelRadius(double height);
    static QSizeF handsFreeSize(const HandsFree& status);
    static double capsuleWidth(const HandsFree& status);
    static double hintWidth(const HandsFree& status);
    static QList<HintPiece> hintPieces(const HandsFree& status);
    static QString quietText(double seconds);
    static double textWidth(const QString& text, const QFont& font);
    // Level in 0...1 between -55 dB and -12 dB; a level that is not a positive finite number is 0.
    static double meterScale(float level);

    static const QFont& timerFont();
    static const QFont& quietFont();
    static const QFont& warnFont();
    static const QFont& hintFont();
    static const QFont& capFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void redraw();
    void updateStopButton();
    void startTicking();
    void drawHandsFree(QPainter& painter, const HandsFree& status) const;
    void drawHint(QPainter& painter, const HandsFree& status, const QRectF& capsule) const;
    void drawRecording(QPainter& painter) const;
    void drawProcessing(QPainter& painter) const;
    void drawFailure(QPainter& painter) const;
    void drawNotice(QPainter& painter, const DictationNotice& notice) const;
    void drawHintState(QPainter& painter) const;

    Clock& m_clock;
    OverlayState m_state = OverlayState::recording();
    History m_history {};
    double m_phase = 0;
    Timer m_ticker;
    std::optional<HandsFree> m_handsFree;
    HUDStopButton* m_stopButton;
    int m_redrawRequests = 0;
};

} // namespace quendle
