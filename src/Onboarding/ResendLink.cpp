#include "Onboarding/ResendLink.h"

#include "DesignSystem/LinkButton.h"
#include "DesignSystem/Palette.h"
#include "Onboarding/LabelStyle.h"
#include "Support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

namespace quendle {

ResendLink::ResendLink(std::function<void()> action, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_countdown(new QLabel)
    , m_button(new LinkButton(localized("Resend code"), &Palette::link, 12, std::move(action)))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_countdown);
    layout->addWidget(m_button);
    m_timer = m_clock.repeating(std::chrono::seconds(1), [this] {
        const bool wasCounting = isCounting();
        tick();
        if (isCounting() != wasCounting)
            Q_EMIT countingChanged();
    });
    tick();
}

std::optional<QString> ResendLink::countdown(
    const std::optional<QDateTime>& availableAt, const QDateTime& now)
{
    if (!availableAt)
        return std::nullopt;
    const double remaining = double(now.msecsTo(*availableAt)) / 1000.0;
    // With 59.2 seconds left this gives 60, shown as 1:00, and 0.3 still gives 0:01. Zero or a
    // time already past gives no text.
    const auto seconds = static_cast<long long>(std::ceil(remaining));
    if (seconds < 1)
        return std::nullopt;
    return localized("Resend in") + QLatin1Char(' ')
        + QString::asprintf("%d:%02d", int(seconds / 60), int(seconds % 60));
}

void ResendLink::display(const std::optional<QDateTime>& availableAt, bool busy)
{
    m_availableAt = availableAt;
    m_button->setEnabled(!busy);
    tick();
}

void ResendLink::tick()
{
    const std::optional<QString> text = countdown(m_availableAt, m_clock.wallNow());
    if (text) {
        // The system font's digits are of one width, so the countdown does not jitter.
        LabelStyle::apply(*m_countdown, 12, QFont::Normal, Palette::tertiary());
        m_countdown->setText(*text);
    }
    m_countdown->setVisible(text.has_value());
    m_button->setVisible(!text);
}

bool ResendLink::isCounting() const
{
    // Asks relative to this widget, so the answer holds even while the link itself is not on
    // screen.
    return m_countdown->isVisibleTo(this);
}

} // namespace quendle
