#pragma once

#include "Polish/PolishContext.h"
#include "Polish/TextStyle.h"
#include "Support/Error.h"

#include <QString>
#include <map>

namespace quendle {

// The system prompt of the polisher: the "polish" template with its placeholders
// {{VOCABULARY}}, {{STYLE}} and {{APP_CONTEXT}}, and one instruction text per text style, read
// from "polish.md" and "style-<raw value>.md".
class PolishPrompt {
public:
    PolishPrompt() = delete;

    struct Templates {
        QString prompt; // as read
        std::map<TextStyle::Value, QString> styles; // trimmed
        bool operator==(const Templates&) const = default;
    };

    class Failure : public Error {
    public:
        // "The polishing prompt is missing from the app bundle."
        QString localizedDescription() const override;
    };

    // The program's own templates are the Qt resources under ":/". Throws Failure when any
    // template is missing or not UTF-8; nothing is returned in part.
    static Templates templates(const QString& folder = QStringLiteral(":/"));

    // The prompt with {{VOCABULARY}}, then {{STYLE}}, then {{APP_CONTEXT}} replaced literally,
    // in that order; the style text falls back to the one of `plain`, then to nothing.
    static QString fill(const Templates& templates, const PolishContext& context);

private:
    static QString resource(const QString& name, const QString& folder);
};

} // namespace quendle
