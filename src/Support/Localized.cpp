/*
 * Translates through Qt, which returns the given text when no translation is found.
 */
#include "Support/Localized.h"

#include <QCoreApplication>

namespace quendle {

QString localized(const char* text)
{
    return QCoreApplication::translate("Quendle", text);
}

} // namespace quendle
