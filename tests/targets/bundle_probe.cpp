// Prints the bundle that holds the running executable as the program finds it (an empty line
// when there is none), so a test can copy this executable into a bundle and out of one. With
// BUNDLE_PROBE_REPORT naming a file, the line goes there instead: a new bundle's program that an
// update started reports where it runs, and then gives the hand-over the new copy's word.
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size())
        return 1;
    file.close();
    // Started by an update's hand-over, it says so as the program does once it has started.
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype handover = arguments.indexOf(QStringLiteral("--handover-report"));
    if (handover < 0 || handover + 1 >= arguments.size())
        return 0;
    QFile word(arguments[handover + 1]);
    return word.open(QIODevice::WriteOnly) && word.write("started\n") == 8 ? 0 : 1;
}
