#pragma once

#include "Account/DictationNotice.h"
#include "Support/Clock.h"

#include <QString>
#include <optional>

namespace quendle {

// What the recording overlay shows.
class OverlayState {
public:
    enum class Kind { failed, notice, hint, recording, processing };

    static OverlayState failed(QString sentence)
    {
        return OverlayState(Kind::failed, std::move(sentence));
    }
    static OverlayState notice(DictationNotice notice)
    {
        OverlayState state(Kind::notice);
        state.m_notice = std::move(notice);
        return state;
    }
    static OverlayState hint(QString text) { return OverlayState(Kind::hint, std::move(text)); }
    static OverlayState recording() { return OverlayState(Kind::recording); }
    static OverlayState processing() { return OverlayState(Kind::processing); }

    Kind kind() const { return m_kind; }
    // The sentence of `failed` and the line of `hint`; empty otherwise.
    const QString& text() const { return m_text; }
    // Present exactly for `notice`.
    const std::optional<DictationNotice>& dictationNotice() const { return m_notice; }
    // The states that hide themselves after a while.
    bool isMessage() const
    {
        return m_kind == Kind::failed || m_kind == Kind::notice || m_kind == Kind::hint;
    }

    // How long a message stays up before it hides itself: none for the states that stay until
    // the next one. A failure stays long enough to be read whole.
    std::optional<Duration> showsFor() const;

    bool operator==(const OverlayState&) const = default;

private:
    explicit OverlayState(Kind kind, QString text = {})
        : m_kind(kind)
        , m_text(std::move(text))
    {
    }
    Kind m_kind;
    QString m_text;
    std::optional<DictationNotice> m_notice;
};

} // namespace quendle
