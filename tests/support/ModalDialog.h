#pragma once

#include <functional>

class QWidget;

namespace quendle::test {

// Runs `act` with the application's modal dialog as soon as one is up, from inside the
// dialog's own event loop, so a test can read and answer a box that blocks its caller.
void whenModalShown(std::function<void(QWidget* dialog)> act);

} // namespace quendle::test
