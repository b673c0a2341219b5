#include "App/AppDelegate.h"
#include "Platform/Application/SingleInstance.h"
#include "Platform/Application/TerminationSignals.h"
#include "Platform/Sound/SoundPlayer.h"
#include "Settings/SettingsWindowController.h"

#include <QApplication>
#include <QTimer>

using namespace quendle;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quendle"));
    QApplication::setDesktopFileName(QStringLiteral("com.tolmarin.brenvik"));
    // The program lives in the tray: closing its last window never ends it.
    application.setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (!instance.claim())
        return 0;

    const std::unique_ptr<AppDelegate> delegate = AppDelegate::makeLive();
    QObject::connect(&instance, &SingleInstance::activationRequested, delegate.get(),
        [&delegate] { delegate->settings().show(); });
    TerminationSignals terminations;
    QObject::connect(
        &terminations, &TerminationSignals::received, &application, &QApplication::quit);
    QObject::connect(&application, &QApplication::aboutToQuit, delegate.get(),
        [&delegate] { delegate->applicationWillTerminate(); });
    QTimer::singleShot(
        0, delegate.get(), [&delegate] { delegate->applicationDidFinishLaunching(); });
    const int status = application.exec();
    // The cues' players belong to the multimedia back end, which ends with the application
    // object; a player still standing when static objects go corrupts the heap on the way out.
    SoundPlayer::setShared(nullptr);
    return status;
}
