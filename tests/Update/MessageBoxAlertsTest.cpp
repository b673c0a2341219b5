#include "Update/MessageBoxAlerts.h"

#include "support/ModalDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

struct SeenBox {
    QString text;
    QString informativeText;
    QStringList buttons;
    QString windowTitle;
};

// Notes what the box shows and clicks the button at `index`.
void answerWhenShown(SeenBox& seen, int index)
{
    test::whenModalShown([&seen, index](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        seen.text = box->text();
        seen.informativeText = box->informativeText();
        seen.windowTitle = box->windowTitle();
        for (QAbstractButton* button : box->buttons())
            seen.buttons << button->text().remove(u'&');
        box->buttons().at(index)->click();
    });
}

TEST(MessageBoxAlertsTest, AQuestionAnswersWhetherItsFirstButtonWasChosen)
{
    MessageBoxAlerts alerts;
    for (const int chosen : { 0, 1 }) {
        SeenBox seen;
        answerWhenShown(seen, chosen);
        const bool first = alerts.ask(QStringLiteral("Install the update?"),
            QStringLiteral("Quendle will restart. New version: 2.0"),
            QStringLiteral("Install and Restart"), QStringLiteral("Later"));
        EXPECT_EQ(seen.text, "Install the update?");
        EXPECT_EQ(seen.informativeText, "Quendle will restart. New version: 2.0");
        EXPECT_EQ(seen.buttons, QStringList({ "Install and Restart", "Later" }));
        EXPECT_EQ(first, seen.buttons.value(chosen) == "Install and Restart") << chosen;
    }
}

TEST(MessageBoxAlertsTest, AMessageHasTheSingleDefaultButton)
{
    MessageBoxAlerts alerts;
    SeenBox seen;
    answerWhenShown(seen, 0);
    alerts.message(
        QStringLiteral("You're up to date."), QStringLiteral("Installed version: 0.1.0"));
    EXPECT_EQ(seen.text, "You're up to date.");
    EXPECT_EQ(seen.informativeText, "Installed version: 0.1.0");
    EXPECT_EQ(seen.buttons.size(), 1);
    EXPECT_EQ(seen.windowTitle, "Quendle") << "the window manager shows a title";
}

} // namespace
