/*
 * Turns a widget or a part of the screen into a PNG, with askedPath() deciding for both functions
 * whether to write at all: an empty path means no picture is taken.
 */
#include "support/Screenshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace quendle::test {

namespace {
// The file to write, or nothing when no screenshots were asked for.
QString askedPath(const QString& name)
{
    const QString folder = qEnvironmentVariable("QUENDLE_SCREENSHOTS");
    if (folder.isEmpty())
        return {};
    // QPixmap::save() makes no folders, so this one must exist first.
    QDir().mkpath(folder);
    return QDir(folder).filePath(name + QStringLiteral(".png"));
}
} // namespace

void saveScreenshotWhenAsked(QWidget& widget, const QString& name)
{
    if (const QString path = askedPath(name); !path.isEmpty())
        widget.grab().save(path);
}

void saveScreenAreaWhenAsked(const QRect& area, const QString& name)
{
    if (const QString path = askedPath(name); !path.isEmpty())
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(path);
}

} // namespace quendle::test
