#pragma once

#include "Platform/Accessibility/FocusedElement.h"

#include <QStringList>

namespace quendle::test {

// A focused field that takes text when `accepts` is set and remembers what it was given.
class FakeFocusedElement final : public FocusedElement {
public:
    std::optional<QString> focusedRole = QStringLiteral("text");
    bool accepts = true;
    QStringList received;
    QList<Duration> timeouts;

    std::optional<QString> role(Duration timeout) override
    {
        timeouts.append(timeout);
        return focusedRole;
    }
    bool replaceSelectedText(const QString& text, Duration timeout) override
    {
        timeouts.append(timeout);
        if (!accepts)
            return false;
        received.append(text);
        return true;
    }
};

} // namespace quendle::test
