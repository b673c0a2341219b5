// Prints the bundle that holds the running executable as the program finds it (an empty line
// when there is none), so a test can copy this executable into a bundle and out of one. With
// BUNDLE_PROBE_REPORT naming a file, the line goes there instead: a new bundle's program that an
// update started reports where it runs.
#include "Platform/Bundle/ApplicationBundle.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray line = quendle::ApplicationBundle::runningPath().toLocal8Bit() + '\n';
    const QString report = qEnvironmentVariable("BUNDLE_PROBE_REPORT");
    if (report.isEmpty()) {
        std::fputs(line.constData(), stdout);
        return 0;
    }
    QFile file(report);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(line) == line.size()
        ? 0
        : 1;
}
