/*
 * Checks the application's commands from two sides: key presses and triggered actions must act on
 * the focused text field, and a repeated install must leave one set of commands, not two. MainMenu
 * is reached through static calls and keeps its commands between them, so each test installs its
 * own quit callback before it does anything else.
 */
#include "App/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace quendle;

TEST(MainMenuTest, ShortcutsWorkInTheActiveWindowsTextField)
{
    int quits = 0;
    MainMenu::install([&] { ++quits; });
    QWidget window;
    auto* field = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(field);
    window.show();
    window.activateWindow();
    // The key presses below need an active window with the field focused, so the test stops here
    // if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("pasted"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString());
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->text(), QStringLiteral("pasted"));
    // Selecting everything also prepares the menu paste below, which replaces the selection: the
    // field ends as "again", not "pastedagain".
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), QStringLiteral("pasted"));
    // Triggered as a menu entry, a command reaches the focused field too.
    QApplication::clipboard()->setText(QStringLiteral("again"));
    // Index 5 is Paste, counting from Quit at 0.
    MainMenu::actions()[5]->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("again"));
    EXPECT_EQ(quits, 0);
    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
}

TEST(MainMenuTest, InstallingAgainReplacesTheCommandsWithEqualOnes)
{
    MainMenu::install([] {});
    const auto first = MainMenu::actions();
    MainMenu::install([] {});
    const auto second = MainMenu::actions();
    ASSERT_EQ(second.size(), 7);
    QStringList titles;
    for (auto* action : second)
        titles << action->text();
    EXPECT_EQ(titles,
        (QStringList { QStringLiteral("Quit Quendle"), QStringLiteral("Undo"),
            QStringLiteral("Redo"), QStringLiteral("Cut"), QStringLiteral("Copy"),
            QStringLiteral("Paste"), QStringLiteral("Select All") }));
    EXPECT_EQ(second[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // Only the count is read from the first list, since its pointers belong to the commands that
    // were replaced.
    EXPECT_EQ(first.size(), 7);
}
