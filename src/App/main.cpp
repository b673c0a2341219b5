#include "App/AppDelegate.h"
#include "Platform/Application/SingleInstance.h"
#include "Platform/Application/TerminationSignals.h"
#include "Platform/Sound/SoundPlayer.h"
#include "Settings/SettingsWindowController.h"
#include "Update/UpdateHandover.h"
#include "Update/Updater.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

using namespace quendle;

int main(int argc, char** argv)
{
    // The hand-over of an update runs in a process of its own, without a window.
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == UpdateHandover::superviseOption) {
        QCoreApplication supervisor(argc, argv);
        return UpdateHandover::supervise(QCoreApplication::arguments());
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quendle"));
    QApplication::setDesktopFileName(QStringLiteral("com.tolmarin.brenvik"));
    // The program lives in the tray: closing its last window never ends it.
    application.setQuitOnLastWindowClosed(false);

    const UpdateHandover::Start handover = UpdateHandover::startOf(QCoreApplication::arguments());
    SingleInstance instance;
    if (handover.predecessor) {
        // The copy this one replaces is on its way out: it is waited for, never deferred to.
        UpdateHandover::waitForPredecessor(*handover.predecessor);
        instance.takeOver();
    } else if (!instance.claim()) {
        return 0;
    }

    const std::unique_ptr<AppDelegate> delegate = AppDelegate::makeLive();
    QObject::connect(&instance, &SingleInstance::activationRequested, delegate.get(),
        [&delegate] { delegate->settings().show(); });
    TerminationSignals terminations;
    QObject::connect(
        &terminations, &TerminationSignals::received, &application, &QApplication::quit);
    QObject::connect(&application, &QApplication::aboutToQuit, delegate.get(),
        [&delegate] { delegate->applicationWillTerminate(); });
    if (!handover.report.isEmpty())
        delegate->updater().spareStagingFolder(QFileInfo(handover.report).absolutePath());
    QTimer::singleShot(0, delegate.get(), [&delegate, handover] {
        delegate->applicationDidFinishLaunching();
        if (!handover.report.isEmpty())
            UpdateHandover::reportStarted(handover.report);
        if (!handover.failedSha256.isEmpty())
            delegate->updater().restoredAfterFailedUpdate(handover.failedSha256);
    });
    const int status = application.exec();
    // The cues' players belong to the multimedia back end, which ends with the application
    // object; a player still standing when static objects go corrupts the heap on the way out.
    SoundPlayer::setShared(nullptr);
    return status;
}
