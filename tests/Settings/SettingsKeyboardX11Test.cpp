// The settings window worked with the keyboard alone, on a desktop with a window manager: keys
// typed on the X server, the focus read where the window has it.
#include "DesignSystem/BrenButton.h"
#include "Hotkeys/HotkeyManager.h"
#include "Platform/Application/WindowActivation.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Preferences/Preferences.h"
#include "Settings/GeneralTabModel.h"
#include "Settings/ModelTab.h"
#include "Settings/SelectableRow.h"
#include "Settings/SettingsWindowController.h"
#include "Settings/SpeechLanguagesSection.h"
#include "fakes/FakeSecretStore.h"
#include "servers/ScriptedHttpServer.h"
#include "support/FinishTask.h"
#include "support/IdleHotkeyManager.h"
#include "support/WindowManager.h"
#include "support/XTestKeyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::test;
using Tab = SettingsView::Tab;

namespace {

// X key codes of the test server's keymap.
constexpr unsigned tabKey = 23;
constexpr unsigned shiftKey = 50;
constexpr unsigned upKey = 111;
constexpr unsigned downKey = 116;
constexpr unsigned spaceKey = 65;
constexpr unsigned returnKey = 36;

QString describe(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"")
        + widget->objectName() + QStringLiteral("\" (") + widget->accessibleName() + u')';
}

class SettingsKeyboardX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(UserDefaults::standardFilePath());
        ASSERT_TRUE(windowManager.isRunning());
        ASSERT_TRUE(keyboard.isConnected());
    }
    void TearDown() override { QFile::remove(UserDefaults::standardFilePath()); }

    static UserDefaults& defaults() { return UserDefaults::standard(); }

    // The settings window on a tab, in front with the keyboard.
    QWidget* open(Tab tab)
    {
        controller = std::make_unique<SettingsWindowController>(hotkeys.get());
        controller->show(tab);
        QWidget* window = controller->window();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, generousDeadlineMs));
        return window;
    }

    // The shown control of that object name, or failing that of that accessible name.
    QWidget* control(const QString& name) const
    {
        for (QWidget* widget : controller->window()->findChildren<QWidget*>()) {
            if ((widget->objectName() == name || widget->accessibleName() == name)
                && widget->isVisible() && widget->focusPolicy() != Qt::NoFocus)
                return widget;
        }
        return nullptr;
    }

    void type(unsigned key, bool shifted = false)
    {
        if (shifted)
            keyboard.press(shiftKey);
        keyboard.tap(key);
        if (shifted)
            keyboard.release(shiftKey);
    }

    // Starts from a control as a person who reached it before would.
    static void focus(QWidget* widget)
    {
        ASSERT_TRUE(widget);
        widget->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return widget->hasFocus(); }))
            << describe(widget).toStdString();
    }

    // Waits until the focus is on the shown control of that name.
    static bool focusReaches(const QString& name)
    {
        return spinUntil([&] {
            QWidget* focused = QApplication::focusWidget();
            return focused && focused->isVisible()
                && (focused->objectName() == name || focused->accessibleName() == name);
        });
    }

    static std::string focused() { return describe(QApplication::focusWidget()).toStdString(); }

    WindowManager windowManager;
    XTestKeyboard keyboard;
    std::unique_ptr<HotkeyManager> hotkeys = idleHotkeyManager();
    std::unique_ptr<SettingsWindowController> controller;
};

// Tab and Shift+Tab enter a group of choices on its chosen row, whichever side they come from.
TEST_F(SettingsKeyboardX11Test, AGroupOfChoicesIsEnteredOnItsChosenRow)
{
    struct Case {
        const char* name;
        std::function<void()> store;
        Tab tab;
        QString before;
        QString after;
        QString chosen;
    };
    const Case cases[] = {
        { "text styles",
            [] {
                defaults().setBool(QStringLiteral("polishEnabled"), true);
                defaults().setString(QStringLiteral("textStyle"), QStringLiteral("chat"));
            },
            Tab::dictionary, QStringLiteral("polishEnabled"), QStringLiteral("general"),
            QStringLiteral("chat") },
        { "polishing models",
            [] {
                defaults().setString(QStringLiteral("serviceMode"), QStringLiteral("ownKey"));
                defaults().setBool(QStringLiteral("polishEnabled"), true);
                defaults().setString(QStringLiteral("polishModel"), QStringLiteral("gpt-5-nano"));
            },
            Tab::dictionary, QStringLiteral("polishEnabled"), QStringLiteral("strict"),
            QStringLiteral("gpt-5-nano") },
        { "indicator positions",
            [] { defaults().setString(QStringLiteral("hudPosition"), QStringLiteral("atCursor")); },
            Tab::general, QStringLiteral("Detect language automatically"),
            QStringLiteral("Play a sound when recording starts and stops"),
            QStringLiteral("atCursor") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(UserDefaults::standardFilePath());
        c.store();
        open(c.tab);
        // With automatic detection on, the language tiles are off and Tab passes them.
        ASSERT_NO_FATAL_FAILURE(focus(control(c.before)));
        type(tabKey);
        EXPECT_TRUE(focusReaches(c.chosen)) << "Tab reached " << focused();
        ASSERT_NO_FATAL_FAILURE(focus(control(c.after)));
        type(tabKey, true);
        EXPECT_TRUE(focusReaches(c.chosen)) << "Shift+Tab reached " << focused();
    }
}

// An arrow key chooses the next row and takes the focus along to it.
TEST_F(SettingsKeyboardX11Test, AnArrowKeyMovesTheChoiceAndTheFocusTogether)
{
    struct Case {
        const char* name;
        bool ownKey;
        QString key;
        QString from;
        unsigned arrow;
        QString to;
    };
    const Case cases[] = {
        { "text styles, down", false, QStringLiteral("textStyle"), QStringLiteral("plain"), downKey,
            QStringLiteral("chat") },
        { "polishing models, up", true, QStringLiteral("polishModel"), QStringLiteral("gpt-5-nano"),
            upKey, QStringLiteral("gpt-5-mini") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(UserDefaults::standardFilePath());
        if (c.ownKey)
            defaults().setString(QStringLiteral("serviceMode"), QStringLiteral("ownKey"));
        defaults().setBool(QStringLiteral("polishEnabled"), true);
        defaults().setString(c.key, c.from);
        open(Tab::dictionary);
        ASSERT_NO_FATAL_FAILURE(focus(control(c.from)));
        type(c.arrow);
        ASSERT_TRUE(spinUntil([&] { return defaults().string(c.key) == c.to; }));
        EXPECT_TRUE(focusReaches(c.to)) << "the focus is on " << focused();
        auto* chosen = qobject_cast<SelectableRow*>(QApplication::focusWidget());
        ASSERT_TRUE(chosen);
        EXPECT_TRUE(chosen->isSelected());
    }
}

// Clearing a hotkey disables its Clear and takes its options away: the focus stays in the row,
// on its Record button, rather than going back to the tab bar.
TEST_F(SettingsKeyboardX11Test, ClearingAHotkeyLeavesTheFocusInItsRow)
{
    hotkeys->set(Hotkey(101, {}, Hotkey::Trigger::press, true), HotkeyAction::dictateToggle);
    open(Tab::keys);
    ASSERT_NO_FATAL_FAILURE(focus(control(QStringLiteral("clear-dictateToggle"))));
    type(spaceKey);
    ASSERT_TRUE(spinUntil([&] { return !hotkeys->store().hotkey(HotkeyAction::dictateToggle); }));
    EXPECT_TRUE(focusReaches(QStringLiteral("record-dictateToggle")))
        << "the focus is on " << focused();
}

// The key buttons hand the keyboard on to what the user does next and never to Remove: Save
// to Test key, Test key keeps it while the test runs (a second Space then removes nothing), and
// Remove to the field.
TEST_F(SettingsKeyboardX11Test, TheKeyButtonsNeverHandTheFocusToRemove)
{
    ScopedFakeSecretStore secrets;
    ScriptedHttpServer openAI;
    openAI.setFallback(ScriptedAnswer::stalled());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tab = new ModelTab(ModelTabModel::Environment { openAI.baseUrl(), nullptr });
    layout->addWidget(tab);
    window.resize(632, 480);
    window.show();
    WindowActivation::bringToFront(*window.windowHandle());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, generousDeadlineMs));
    ASSERT_TRUE(spinUntil([&] { return !tab->removeButton()->isEnabled(); }));
    QList<QWidget*> reached;
    // Goes before the list it fills.
    QObject watch;
    QObject::connect(
        qApp, &QApplication::focusChanged, &watch, [&](QWidget*, QWidget* now) { reached << now; });

    ASSERT_NO_FATAL_FAILURE(focus(tab->keyField()));
    for (const unsigned letter : { 39u, 45u, 38u }) // s k a
        type(letter);
    ASSERT_TRUE(spinUntil([&] { return tab->saveButton()->isEnabled(); }));
    type(tabKey);
    ASSERT_TRUE(spinUntil([&] { return tab->saveButton()->hasFocus(); })) << focused();
    type(spaceKey);
    ASSERT_TRUE(spinUntil([&] { return tab->model().hasStoredKey(); }));
    EXPECT_TRUE(spinUntil([&] { return tab->testButton()->hasFocus(); }))
        << "after Save the focus is on " << focused();

    type(spaceKey);
    ASSERT_TRUE(spinUntil([&] { return openAI.requestCount() == 1; }));
    type(spaceKey);
    // The second Space has been handled once the Tab typed after it has moved the focus on.
    type(tabKey);
    ASSERT_TRUE(spinUntil([&] { return !tab->testButton()->hasFocus(); }));
    EXPECT_TRUE(tab->model().hasStoredKey()) << "the second Space removed the key";
    EXPECT_EQ(openAI.requestCount(), 1);
    EXPECT_FALSE(reached.contains(tab->removeButton())) << "the focus passed through Remove";

    ASSERT_NO_FATAL_FAILURE(focus(tab->removeButton()));
    type(spaceKey);
    ASSERT_TRUE(spinUntil([&] { return !tab->model().hasStoredKey(); }));
    EXPECT_TRUE(spinUntil([&] { return tab->keyField()->hasFocus(); }))
        << "after Remove the focus is on " << focused();
}

// The language grid by the keyboard: Space picks the focused tile and the focus stays on it,
// without passing through the controls after the grid; Up and Down go a row up or down, in the
// same column.
TEST_F(SettingsKeyboardX11Test, TheLanguageGridKeepsTheFocusAndMovesItByRows)
{
    Preferences::setSpokenLanguages(SpokenLanguages::make(false, { QStringLiteral("en") }));
    GeneralTabModel model;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* section = new SpeechLanguagesSection(model);
    layout->addWidget(section);
    layout->addWidget(new QPushButton(QStringLiteral("After")));
    window.resize(632, 640);
    window.show();
    WindowActivation::bringToFront(*window.windowHandle());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, generousDeadlineMs));
    ASSERT_TRUE(spinUntil([&] { return section->tiles().back()->isVisible(); }));
    const auto tileAt = [&](int index) { return section->tiles().at(std::size_t(index)); };
    const QString second = tileAt(1)->objectName();
    ASSERT_NO_FATAL_FAILURE(focus(tileAt(1)));
    QList<QWidget*> reached;
    QObject watch;
    QObject::connect(
        qApp, &QApplication::focusChanged, &watch, [&](QWidget*, QWidget* now) { reached << now; });

    type(spaceKey);
    ASSERT_TRUE(spinUntil([&] { return model.spokenLanguages().picked.contains(second); }));
    EXPECT_TRUE(focusReaches(second)) << "after Space the focus is on " << focused();
    for (QWidget* widget : std::as_const(reached))
        EXPECT_TRUE(widget && widget->objectName() == second) << describe(widget).toStdString();

    const struct {
        unsigned key;
        int index;
    } moves[] = { { downKey, 4 }, { downKey, 7 }, { upKey, 4 }, { upKey, 1 } };
    for (const auto& move : moves) {
        type(move.key);
        EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == tileAt(move.index); }))
            << "expected tile " << move.index << ", the focus is on " << focused();
    }
}

// Return chooses the focused tab of the tab bar, as Space does.
TEST_F(SettingsKeyboardX11Test, ReturnChoosesTheFocusedTab)
{
    open(Tab::general);
    ASSERT_NO_FATAL_FAILURE(focus(control(QStringLiteral("keys"))));
    type(returnKey);
    EXPECT_TRUE(spinUntil([&] { return controller->selection().tab() == Tab::keys; }));
    EXPECT_TRUE(focusReaches(QStringLiteral("keys"))) << "the focus is on " << focused();
}

// Whatever brings the focus into the page, the page scrolls to show the control that has it.
TEST_F(SettingsKeyboardX11Test, TheFocusedControlIsAlwaysInView)
{
    struct Case {
        const char* name;
        bool scrolledToTheEnd;
        QString from;
        bool backwards;
    };
    const Case cases[] = {
        { "Tab from the tab bar into a page scrolled to its end", true, QStringLiteral("account"),
            false },
        { "Shift+Tab from the tab bar round to the page's last control", false,
            QStringLiteral("general"), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* window = open(Tab::general);
        // The page's own, not the one that scrolls the whole view sideways on a narrow screen.
        auto* view = window->findChild<SettingsView*>();
        ASSERT_TRUE(view);
        auto* area = view->findChild<QScrollArea*>();
        ASSERT_TRUE(area);
        ASSERT_GT(area->verticalScrollBar()->maximum(), 0) << "the page does not scroll";
        area->verticalScrollBar()->setValue(
            c.scrolledToTheEnd ? area->verticalScrollBar()->maximum() : 0);
        ASSERT_NO_FATAL_FAILURE(focus(control(c.from)));
        QWidget* was = QApplication::focusWidget();
        type(tabKey, c.backwards);
        ASSERT_TRUE(spinUntil([&] {
            return QApplication::focusWidget() != was
                && area->widget()->isAncestorOf(QApplication::focusWidget());
        })) << focused();
        QWidget* now = QApplication::focusWidget();
        const QRect shown = area->viewport()->rect();
        EXPECT_TRUE(spinUntil([&] {
            const QRect place(now->mapTo(area->viewport(), QPoint()), now->size());
            return shown.contains(place);
        })) << focused()
            << " at y = " << now->mapTo(area->viewport(), QPoint()).y();
    }
}

} // namespace
