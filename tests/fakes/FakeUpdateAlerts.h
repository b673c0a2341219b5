#pragma once

#include "Update/UpdateAlerts.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace quendle::test {

// Records every alert of the updater and answers questions at once, so no test blocks.
class FakeUpdateAlerts final : public UpdateAlerts {
public:
    struct Shown {
        QString title;
        QString text;
        QStringList buttons; // empty for a message with the single default button
    };

    QList<Shown> shown;
    bool answerFirst = true;
    // Runs while an alert is up, as the user's world goes on behind a modal alert.
    std::function<void()> whileShown;

    void message(const QString& title, const QString& text) override
    {
        shown.append({ title, text, {} });
        if (whileShown)
            whileShown();
    }

    bool ask(const QString& title, const QString& text, const QString& first,
        const QString& second) override
    {
        shown.append({ title, text, { first, second } });
        if (whileShown)
            whileShown();
        return answerFirst;
    }

    void open(const QUrl& page) override { opened.append(page); }
    QList<QUrl> opened;

    QStringList titles() const
    {
        QStringList result;
        for (const Shown& alert : shown)
            result << alert.title;
        return result;
    }
};

} // namespace quendle::test
