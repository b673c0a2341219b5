#pragma once

#include "Polish/TextStyle.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace quendle {

// What a polish provider may use besides the text: the user's terms, where the text goes and
// how it should read.
struct PolishContext {
    QStringList vocabulary;
    // Identifier of the frontmost application when polishing started.
    std::optional<QString> appBundleID;
    // Accessibility role of the focused element then, as AT-SPI names it ("text", "entry").
    std::optional<QString> focusedRole;
    TextStyle style = TextStyle::plain;

    // The entries joined with ", ", or "none".
    QString vocabularyLine() const;
    // "application <id>, focused field <role>", either part alone, or "unknown".
    QString applicationLine() const;

    bool operator==(const PolishContext&) const = default;
};

} // namespace quendle
