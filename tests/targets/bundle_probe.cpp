// Prints the bundle that holds the running executable as the program finds it (an empty line
// when there is none), so a test can copy this executable into a bundle and out of one.
#include "Platform/Bundle/ApplicationBundle.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("%s\n", quendle::ApplicationBundle::runningPath().toLocal8Bit().constData());
    return 0;
}
