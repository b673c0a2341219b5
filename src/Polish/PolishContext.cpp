/*
 * Words the context for the prompt: each line has a fixed word, "none" or "unknown", for when
 * there is nothing to tell, so its placeholder is never left blank.
 */
#include "PolishContext.h"

namespace quendle {

QString PolishContext::vocabularyLine() const
{
    return vocabulary.isEmpty() ? QStringLiteral("none") : vocabulary.join(QStringLiteral(", "));
}

QString PolishContext::applicationLine() const
{
    QStringList parts;
    if (appBundleID)
        parts.append(QStringLiteral("application ") + *appBundleID);
    if (focusedRole)
        parts.append(QStringLiteral("focused field ") + *focusedRole);
    return parts.isEmpty() ? QStringLiteral("unknown") : parts.join(QStringLiteral(", "));
}

} // namespace quendle
