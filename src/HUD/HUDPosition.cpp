#include "HUDPosition.h"

#include "Support/RawValue.h"

#include <QCoreApplication>

namespace quendle {

const std::array<HUDPosition, 3>& HUDPosition::allCases()
{
    static const std::array<HUDPosition, 3> cases { aboveDock, atCursor, off };
    return cases;
}

std::optional<HUDPosition> HUDPosition::fromRaw(const QString& raw)
{
    return caseWithRawValue<HUDPosition>(raw);
}

QString HUDPosition::rawValue() const
{
    switch (m_value) {
    case aboveDock:
        return QStringLiteral("aboveDock");
    case atCursor:
        return QStringLiteral("atCursor");
    case off:
        return QStringLiteral("off");
    }
    return {};
}

QString HUDPosition::title() const
{
    switch (m_value) {
    case aboveDock:
        return QCoreApplication::translate("Quendle", "Above the Dock");
    case atCursor:
        return QCoreApplication::translate("Quendle", "Near the pointer");
    case off:
        return QCoreApplication::translate("Quendle", "Don't show it");
    }
    return {};
}

} // namespace quendle
