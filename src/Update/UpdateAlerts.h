#pragma once

#include <QString>
#include <QUrl>

namespace quendle {

// How the self-updater talks to the user: modal alerts, the one place of the program that
// uses them. The program shows message boxes; tests answer through a fake.
class UpdateAlerts {
public:
    virtual ~UpdateAlerts();

    // A message with the single default button; returns once the user dismissed it.
    virtual void message(const QString& title, const QString& text) = 0;
    // A question with two buttons in this order; true when the user chose the first.
    virtual bool ask(
        const QString& title, const QString& text, const QString& first, const QString& second)
        = 0;
    // Opens a page in the default browser.
    virtual void open(const QUrl& page) = 0;
};

} // namespace quendle
