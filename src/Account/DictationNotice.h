#pragma once

#include "Support/Clock.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace quendle {

struct AccountStatus;
class TranscriptionError;

// A failure of a service-mode dictation answered with a short notice and one action instead of
// an error sentence.
struct DictationNotice {
    enum class Action { contactUs, retry, signIn };
    enum class Tone { info, alert };

    // The account line of the status menu.
    struct MenuLine {
        QString text;
        bool warning = false;
        bool operator==(const MenuLine&) const = default;
    };

    QString title;
    std::optional<QString> detail;
    Action action = Action::contactUs;
    Tone tone = Tone::info;

    bool operator==(const DictationNotice&) const = default;

    QString actionTitle() const;

    // A notice for the failures better answered with an action than with their sentence.
    static std::optional<DictationNotice> from(const TranscriptionError& error);
    static DictationNotice cloudLimited(const std::optional<QDateTime>& until);
    static std::optional<MenuLine> menuLine(
        const AccountStatus& status, const Clock& clock = Clock::system());
};

} // namespace quendle
