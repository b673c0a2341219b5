/*
 * Locates the installed folder around the running executable, reads its manifest and exchanges the
 * folder for another with a single system call. Looking up and reading report failure by an empty
 * result, whereas a failed exchange throws with the system's reason.
 */
#include "ApplicationBundle.h"

#include "Support/JsonReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace quendle {

const QString ApplicationBundle::identifier = QStringLiteral("com.tolmarin.brenvik");
const QString ApplicationBundle::manifestName = QStringLiteral("manifest.json");
const QString ApplicationBundle::executablePath = QStringLiteral("bin/quendle");

namespace {

// Reads errno, so call it directly after the operation that failed.
QString systemReason(const char* what, const QString& path)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

QString ApplicationBundle::runningPath()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    // Goes one folder up: "/opt/app/bin" gives "/opt/app".
    const QString bundle = QFileInfo(bin.absolutePath()).absolutePath();
    // Canonical paths resolve links, so a program started through a link still matches its bundle.
    if (QFileInfo(QDir(bundle).filePath(executablePath)).canonicalFilePath()
            != QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()
        || !QFileInfo::exists(QDir(bundle).filePath(manifestName)))
        return {};
    return bundle;
}

std::optional<ApplicationBundle::Manifest> ApplicationBundle::manifest(const QString& bundlePath)
{
    QFile file(QDir(bundlePath).filePath(manifestName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<JsonReader> reader = JsonReader::parseObject(file.readAll());
    if (!reader)
        return std::nullopt;
    const auto identifier = reader->string(QStringLiteral("identifier")).required();
    const auto version = reader->string(QStringLiteral("version")).required();
    const auto build = reader->string(QStringLiteral("build")).required();
    // Only the presence of the three strings is checked; comparing the identifier with the
    // application's own is left to the caller.
    if (!identifier || !version || !build)
        return std::nullopt;
    return Manifest { *identifier, *version, *build };
}

void ApplicationBundle::replace(const QString& bundlePath, const QString& replacement)
{
    const QByteArray bundle = QFile::encodeName(bundlePath);
    const QByteArray incoming = QFile::encodeName(replacement);
    // RENAME_EXCHANGE needs both paths to exist and to lie on the same file system.
    if (renameat2(AT_FDCWD, incoming.constData(), AT_FDCWD, bundle.constData(), RENAME_EXCHANGE)
        == 0)
        return;
    throw Failure(systemReason("cannot swap", bundlePath));
}

} // namespace quendle
