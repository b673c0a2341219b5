/*
 * Maps each polishing model to its display name, its reasoning effort and a translated line of
 * advice.
 */
#include "PolishModel.h"

#include "Support/Localized.h"

namespace quendle {

QString PolishModel::displayName() const
{
    switch (m_value) {
    case gpt5Mini:
        return QStringLiteral("GPT-5 mini");
    case gpt5Nano:
        return QStringLiteral("GPT-5 nano");
    case gpt4oMini:
        return QStringLiteral("GPT-4o mini");
    }
    // Reached only by a value outside the enumeration; without a default case the compiler can
    // warn about a model that was forgotten.
    return {};
}

std::optional<QString> PolishModel::reasoningEffort() const
{
    // A model added later gets "minimal" unless it is excluded here too.
    if (m_value == gpt4oMini)
        return std::nullopt;
    return QStringLiteral("minimal");
}

QString PolishModel::summary() const
{
    switch (m_value) {
    case gpt5Mini:
        return localized(
            "The safe choice. Follows the \"rewrite, never invent\" rule most reliably.");
    case gpt5Nano:
        return localized(
            "Cheapest and quickest. More likely to over-edit or answer the text instead of "
            "tidying it.");
    case gpt4oMini:
        return localized("The older small model, kept as a fallback.");
    }
    return {};
}

} // namespace quendle
