#include "support/Screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace quendle::test {

void saveScreenshotWhenAsked(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("QUENDLE_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace quendle::test
