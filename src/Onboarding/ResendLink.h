#pragma once

#include "Support/Clock.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace quendle {

class LinkButton;

// Offers a new code once the service's waiting time has passed and counts the time down until
// then, redrawn once a second.
class ResendLink : public QWidget {
    Q_OBJECT
public:
    explicit ResendLink(
        std::function<void()> action, Clock& clock = Clock::system(), QWidget* parent = nullptr);

    // The countdown's text for the time left until a new code may be asked for, rounded up to
    // whole seconds; none once that is under one second (the link is offered then).
    static std::optional<QString> countdown(
        const std::optional<QDateTime>& availableAt, const QDateTime& now);

    void display(const std::optional<QDateTime>& availableAt, bool busy);
    // Decides again between counting and offering; the timer calls it every second.
    void tick();

    bool isCounting() const;
    QLabel* countdownLabel() const { return m_countdown; }
    LinkButton* button() const { return m_button; }

Q_SIGNALS:
    // The time ran out (or, the clock set back, started again) between two redraws; a new
    // `display` says nothing.
    void countingChanged();

private:
    Clock& m_clock;
    std::optional<QDateTime> m_availableAt;
    QLabel* m_countdown;
    LinkButton* m_button;
    Timer m_timer;
};

} // namespace quendle
