#include "MessageBoxAlerts.h"

#include "Platform/Application/WindowActivation.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

namespace quendle {

void MessageBoxAlerts::message(const QString& title, const QString& text)
{
    QMessageBox box;
    box.setText(title);
    box.setInformativeText(text);
    box.setStandardButtons(QMessageBox::Ok);
    runInFront(box);
}

bool MessageBoxAlerts::ask(
    const QString& title, const QString& text, const QString& first, const QString& second)
{
    QMessageBox box;
    box.setText(title);
    box.setInformativeText(text);
    QPushButton* accept = box.addButton(first, QMessageBox::AcceptRole);
    box.addButton(second, QMessageBox::RejectRole);
    box.setDefaultButton(accept);
    runInFront(box);
    return box.clickedButton() == accept;
}

void MessageBoxAlerts::open(const QUrl& page)
{
    QDesktopServices::openUrl(page);
}

// Once the box is up inside its own event loop it asks to come to the front.
void MessageBoxAlerts::runInFront(QMessageBox& box)
{
    // The texts carry what the feed says (the version), which is never markup: a box left to
    // guess would draw its headings, links and pictures from the disk. The informative text
    // has a label of its own, which the box's own text format does not reach.
    for (QLabel* label : box.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // The box draws no title of its own, but the window manager and the task bar show one.
    box.setWindowTitle(QStringLiteral("Quendle"));
    QMetaObject::invokeMethod(
        &box,
        [&box] {
            if (QWindow* window = box.windowHandle())
                WindowActivation::bringToFront(*window);
        },
        Qt::QueuedConnection);
    box.exec();
}

} // namespace quendle
