#include "InsertionMethod.h"

#include "Support/RawValue.h"

namespace quendle {

const std::array<InsertionMethod, 2>& InsertionMethod::allCases()
{
    static const std::array<InsertionMethod, 2> cases { clipboard, accessibility };
    return cases;
}

std::optional<InsertionMethod> InsertionMethod::fromRaw(const QString& raw)
{
    return caseWithRawValue<InsertionMethod>(raw);
}

QString InsertionMethod::rawValue() const
{
    switch (m_value) {
    case clipboard:
        return QStringLiteral("clipboard");
    case accessibility:
        return QStringLiteral("accessibility");
    }
    return {};
}

} // namespace quendle
