/*
 * Gives each overlay position its localized label; a value outside the three cases ends in an
 * empty string.
 */
#include "HUDPosition.h"

#include "Support/Localized.h"

namespace quendle {

QString HUDPosition::title() const
{
    switch (m_value) {
    case aboveDock:
        return localized("Above the panel");
    case atCursor:
        return localized("Near the pointer");
    case off:
        return localized("Don't show it");
    }
    return {};
}

} // namespace quendle
