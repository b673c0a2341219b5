#include "PolishModel.h"

#include "Support/RawValue.h"

#include <QCoreApplication>

namespace quendle {

const std::array<PolishModel, 3>& PolishModel::allCases()
{
    static const std::array<PolishModel, 3> cases { gpt5Mini, gpt5Nano, gpt4oMini };
    return cases;
}

std::optional<PolishModel> PolishModel::fromRaw(const QString& raw)
{
    return caseWithRawValue<PolishModel>(raw);
}

QString PolishModel::rawValue() const
{
    switch (m_value) {
    case gpt5Mini:
        return QStringLiteral("gpt-5-mini");
    case gpt5Nano:
        return QStringLiteral("gpt-5-nano");
    case gpt4oMini:
        return QStringLiteral("gpt-4o-mini");
    }
    return {};
}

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
    return {};
}

std::optional<QString> PolishModel::reasoningEffort() const
{
    if (m_value == gpt4oMini)
        return std::nullopt;
    return QStringLiteral("minimal");
}

QString PolishModel::summary() const
{
    switch (m_value) {
    case gpt5Mini:
        return QCoreApplication::translate("Quendle",
            "The safe choice. Follows the \"rewrite, never invent\" rule most reliably.");
    case gpt5Nano:
        return QCoreApplication::translate("Quendle",
            "Cheapest and quickest. More likely to over-edit or answer the text instead of "
            "tidying it.");
    case gpt4oMini:
        return QCoreApplication::translate("Quendle", "The older small model, kept as a fallback.");
    }
    return {};
}

} // namespace quendle
