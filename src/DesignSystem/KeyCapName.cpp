#include "DesignSystem/KeyCapName.h"

#include <QCoreApplication>

namespace quendle {

namespace {

QString modifierName(const QString& symbol)
{
    if (symbol == QStringLiteral("⌃"))
        return QStringLiteral("Ctrl");
    if (symbol == QStringLiteral("⌥"))
        return QStringLiteral("Alt");
    if (symbol == QStringLiteral("⇧"))
        return QStringLiteral("Shift");
    if (symbol == QStringLiteral("⌘"))
        return QStringLiteral("Super");
    if (symbol == QStringLiteral("⇪"))
        return QStringLiteral("Caps Lock");
    return symbol;
}

} // namespace

QString KeyCapName::shown(const QString& cap)
{
    const QString right = QCoreApplication::translate("Quendle", "Right");
    const QString left = QCoreApplication::translate("Quendle", "Left");
    if (cap.size() == 2 && (cap.front() == u'R' || cap.front() == u'L')) {
        const QString symbol = cap.sliced(1);
        if (modifierName(symbol) != symbol)
            return (cap.front() == u'R' ? right : left) + u' ' + modifierName(symbol);
    }
    for (const QString& side : { right, left }) {
        const QString prefix = side + u' ';
        if (cap.startsWith(prefix))
            return prefix + modifierName(cap.sliced(prefix.size()));
    }
    return modifierName(cap);
}

} // namespace quendle
