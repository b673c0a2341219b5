#pragma once

#include <QList>
#include <functional>

class QAction;

namespace quendle {

// The application's own commands for its windows: Control+Q quits while one of them is active,
// and the editing commands (which the text fields also take from their standard keys) reach
// the focused text field. Linux has no global menu bar to put them in.
class MainMenu {
public:
    MainMenu() = delete;

    // Installs the commands, replacing those of an earlier call. `quit` defaults to ending the
    // application's event loop.
    static void install(std::function<void()> quit = {});
    // "Quit Quendle", "Undo", "Redo", "Cut", "Copy", "Paste", "Select All", in that order.
    static QList<QAction*> actions();
};

} // namespace quendle
