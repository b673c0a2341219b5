// The overlay of a hands-free recording in a program of its own, for reading it over AT-SPI from
// another process. A stop the overlay asks for is reported on standard output as one line.
#include "HUD/OverlayHUD.h"

#include <QApplication>
#include <cstdio>

using namespace quendle;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    OverlayHUD hud;
    hud.onStop = [] {
        std::printf("stopped\n");
        std::fflush(stdout);
    };
    hud.setHandsFree(HandsFree(QStringLiteral("F5"), 1, 0, 600, 120));
    hud.show(OverlayHUD::State::recording());
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
