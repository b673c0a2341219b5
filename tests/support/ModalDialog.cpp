/*
 * Posts a queued call that looks for a visible modal dialog and posts itself again until there is
 * one.
 */
#include "ModalDialog.h"

#include <QApplication>
#include <QWidget>

namespace quendle::test {

void whenModalShown(std::function<void(QWidget* dialog)> act)
{
    // Queued delivery returns to the caller at once, which can then open the dialog whose event
    // loop runs this call.
    QMetaObject::invokeMethod(
        qApp,
        [act = std::move(act)]() mutable {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible()) {
                whenModalShown(std::move(act));
                return;
            }
            // Reached once, since each retry moves act onward.
            act(dialog);
        },
        Qt::QueuedConnection);
}

} // namespace quendle::test
