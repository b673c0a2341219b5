#include "DesignSystem/BrenButton.h"
#include "Hotkeys/HotkeyManager.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Settings/HotkeysTab.h"
#include "Settings/HotkeysTabModel.h"
#include "Settings/SettingsSelection.h"
#include "Settings/SettingsView.h"
#include "fakes/FakePermissionsBackend.h"
#include "support/IdleHotkeyManager.h"
#include "support/KeyTargetProcess.h"
#include "support/TaskWait.h"
#include "support/WindowManager.h"
#include "support/X11Input.h"
#include "support/XTestKeyboard.h"

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace quendle;
using Tab = SettingsView::Tab;

namespace {

constexpr unsigned keyK = 45;
constexpr unsigned keyDown = 116;

// The X key codes of the presses that reached a window of the program and that no one
// consumed before (filters installed later are asked first).
class KeyWitness final : public QObject {
public:
    KeyWitness() { qApp->installEventFilter(this); }
    ~KeyWitness() override { qApp->removeEventFilter(this); }
    bool saw(unsigned keyCode) const { return m_seen.contains(keyCode); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWindowType())
            m_seen.append(static_cast<QKeyEvent*>(event)->nativeScanCode());
        return false;
    }

private:
    QList<unsigned> m_seen;
};

// What a recording can end in, and where the keys typed afterwards go.
struct Scene {
    explicit Scene(HotkeyManager& hotkeys, SettingsSelection& selection)
        : view(&hotkeys, selection)
    {
        for (const char* title : { "First", "Second", "Third" })
            menu.addAction(QString::fromLatin1(title));
    }

    SettingsView view;
    // Another window of the program.
    QLineEdit other;
    // The status menu: a popup that takes the keyboard.
    QMenu menu;
    test::KeyTargetProcess otherProgram;
    KeyWitness witness;
};

// The Hotkeys tab in the settings window on an X server with openbox, recording push-to-talk
// as a user starts it, then ended some way; what is typed after the end reaches whatever has
// the keyboard then, and nothing is stored.
class HotkeysTabX11Test : public ::testing::Test {
protected:
    struct Case {
        const char* name;
        std::function<void(Scene&)> end;
        unsigned typed;
        // Where the typed key went, once it got there.
        std::function<bool(Scene&)> arrived;
    };

    // One window manager for the suite: the desktop stays as it is from case to case.
    static void SetUpTestSuite() { windowManager = new test::WindowManager; }
    static void TearDownTestSuite()
    {
        delete windowManager;
        windowManager = nullptr;
    }

    void SetUp() override
    {
        QFile::remove(UserDefaults::standardFilePath());
        ASSERT_TRUE(windowManager->isRunning());
        ASSERT_TRUE(keyboard.isConnected());
    }

    static HotkeysTab* hotkeysTab(SettingsView& view)
    {
        return qobject_cast<HotkeysTab*>(view.tabContent());
    }

    void run(const Case& c)
    {
        SCOPED_TRACE(c.name);
        hotkeys->set(std::nullopt, HotkeyAction::dictatePushToTalk);
        selection.setTab(Tab::keys);
        Scene scene(*hotkeys, selection);
        scene.other.setGeometry(760, 60, 200, 40);
        scene.other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.other, test::generousDeadlineMs));
        scene.view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.view, test::generousDeadlineMs));
        ASSERT_TRUE(test::X11Input::focus(scene.view));
        ASSERT_TRUE(test::waitUntil(
            [&] { return QGuiApplication::focusWindow() == scene.view.windowHandle(); }));

        QPointer<HotkeysTab> tab = hotkeysTab(scene.view);
        ASSERT_TRUE(tab);
        auto* record = tab->findChild<BrenButton*>(QStringLiteral("record-dictatePushToTalk"));
        ASSERT_TRUE(record);
        const QPoint button = record->mapToGlobal(record->rect().center());
        test::X11Input::clickAt(button);
        ASSERT_TRUE(test::waitUntil([&] { return tab->recorder().isRecording(); }));
        ASSERT_TRUE(hotkeys->isSuspended());

        c.end(scene);
        keyboard.tap(c.typed);
        const auto stored
            = [&] { return hotkeys->store().hotkey(HotkeyAction::dictatePushToTalk); };
        ASSERT_TRUE(test::waitUntil([&] { return c.arrived(scene) || stored(); }));
        EXPECT_FALSE(stored()) << "the key typed after the end was recorded";
        EXPECT_TRUE(c.arrived(scene));
        EXPECT_TRUE(test::waitUntil([&] { return !tab || !tab->recorder().isRecording(); }));
        if (tab) {
            EXPECT_FALSE(tab->model().recordingAction());
        }
        EXPECT_FALSE(hotkeys->isSuspended());
        scene.menu.hide();
    }

    static inline test::WindowManager* windowManager = nullptr;
    test::XTestKeyboard keyboard;
    test::ScopedFakePermissions permissions;
    std::unique_ptr<HotkeyManager> hotkeys = test::idleHotkeyManager();
    SettingsSelection selection { Tab::keys };
};

void giveTheKeyboardTo(QLineEdit& field)
{
    field.setFocus();
    ASSERT_TRUE(test::X11Input::focus(field));
    ASSERT_TRUE(test::waitUntil([&] { return field.hasFocus(); }));
}

const auto reachedTheProgramUnconsumed = [](Scene& scene) { return scene.witness.saw(keyK); };
const auto reachedTheOtherWindow
    = [](Scene& scene) { return scene.other.text() == QStringLiteral("k"); };

TEST_F(HotkeysTabX11Test, LeavingTheTabOrClosingAWindowEndsARecordingStoringNothing)
{
    const Case cases[] = {
        { "another tab", [this](Scene&) { selection.setTab(Tab::general); }, keyK,
            reachedTheProgramUnconsumed },
        { "another window closes", [](Scene& scene) { scene.other.close(); }, keyK,
            reachedTheProgramUnconsumed },
        { "the settings window closes",
            [](Scene& scene) {
                scene.view.close();
                giveTheKeyboardTo(scene.other);
            },
            keyK, reachedTheOtherWindow },
        { "the program goes to the background",
            [](Scene& scene) {
                ASSERT_TRUE(scene.otherProgram.start());
                // The window manager maps the window in its own time; until then it cannot
                // take the focus.
                ASSERT_TRUE(test::waitUntil([&] {
                    scene.otherProgram.focus();
                    return test::X11Input::inputFocus() == scene.otherProgram.windowId();
                }));
            },
            keyK,
            [](Scene& scene) {
                return scene.otherProgram.lines().contains(QStringLiteral("press 45"));
            } },
    };
    for (const Case& c : cases)
        run(c);
}

// The keyboard taken by a popup (the status menu) or by another window of the program: the
// keys are theirs, not the recording's.
TEST_F(HotkeysTabX11Test, APopupOrAnotherWindowTakingTheKeyboardEndsARecordingStoringNothing)
{
    const Case cases[] = {
        { "the status menu opens",
            [](Scene& scene) {
                scene.menu.popup(scene.view.mapToGlobal(QPoint(40, 40)));
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.menu, test::generousDeadlineMs));
            },
            keyDown,
            [](Scene& scene) {
                return scene.menu.activeAction() == scene.menu.actions().constFirst();
            } },
        { "another window of the program takes the keyboard",
            [](Scene& scene) { giveTheKeyboardTo(scene.other); }, keyK, reachedTheOtherWindow },
    };
    for (const Case& c : cases)
        run(c);
}

// A lock left on is no key of the hotkey: the recorder records the keys pressed, and Caps
// Lock only when its own key is.
TEST_F(HotkeysTabX11Test, ACapsLockLeftOnIsNotRecorded)
{
    constexpr unsigned xCapsLock = 66, xControlL = 37, xShiftL = 50;
    const ModifierKey capsLock { ModifierKey::Kind::capsLock, ModifierKey::Side::only };
    struct Case {
        const char* name;
        HotkeyAction action;
        std::vector<test::XTestKeyboard::Stroke> typed;
        Hotkey recorded;
    };
    const Case cases[] = {
        { "a chord", HotkeyAction::dictateRaw,
            { { xControlL, true }, { xShiftL, true }, { keyK, true }, { keyK, false },
                { xShiftL, false }, { xControlL, false } },
            Hotkey(40,
                { { ModifierKey::Kind::control, ModifierKey::Side::left },
                    { ModifierKey::Kind::shift, ModifierKey::Side::left } },
                Hotkey::Trigger::press, true, false) },
        { "the Caps Lock key itself", HotkeyAction::dictatePushToTalk,
            { { xCapsLock, true }, { xCapsLock, false } },
            Hotkey(std::nullopt, { capsLock }, Hotkey::Trigger::holdModifier, false, true) },
    };
    Scene scene(*hotkeys, selection);
    scene.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.view, test::generousDeadlineMs));
    ASSERT_TRUE(test::X11Input::focus(scene.view));
    keyboard.tap(xCapsLock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hotkeys->set(std::nullopt, c.action);
        HotkeysTab* tab = hotkeysTab(scene.view);
        ASSERT_TRUE(tab);
        tab->model().toggleRecording(c.action);
        ASSERT_TRUE(tab->recorder().isRecording());
        keyboard.play(c.typed);
        EXPECT_TRUE(test::waitUntil([&] { return hotkeys->store().hotkey(c.action).has_value(); }));
        EXPECT_EQ(hotkeys->store().hotkey(c.action), c.recorded);
        tab->model().stopRecording();
    }
    keyboard.unlockCapsLock();
}

// icewm holds Control+Alt+Space for its address bar; no setting of it says so, but the X
// server refuses the grab.
TEST(HotkeysTabDesktopX11Test, AHotkeyTheWindowManagerHoldsIsWarnedAbout)
{
    test::XTestKeyboard keepsTheServerUp;
    const test::WindowManager icewm(qEnvironmentVariable("DISPLAY"), QStringLiteral("icewm"));
    ASSERT_TRUE(icewm.isRunning());
    QFile::remove(UserDefaults::standardFilePath());
    test::ScopedFakePermissions permissions;
    permissions->accessibilityTrusted = true;
    const std::unique_ptr<HotkeyManager> hotkeys = test::idleHotkeyManager();
    const ModifierSet controlAlt { { ModifierKey::Kind::control, ModifierKey::Side::left },
        { ModifierKey::Kind::option, ModifierKey::Side::left } };
    ModifierSet controlAltSuper = controlAlt;
    controlAltSuper.insert({ ModifierKey::Kind::command, ModifierKey::Side::left });
    hotkeys->set(Hotkey(49, controlAlt, Hotkey::Trigger::press, true), HotkeyAction::dictateToggle);
    hotkeys->set(
        Hotkey(49, controlAltSuper, Hotkey::Trigger::press, true), HotkeyAction::dictateRaw);
    SettingsSelection selection { Tab::keys };
    SettingsView view(hotkeys.get(), selection);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, test::generousDeadlineMs));
    auto* tab = qobject_cast<HotkeysTab*>(view.tabContent());
    ASSERT_TRUE(tab);
    const QString warning
        = QStringLiteral("The desktop already uses this shortcut. It will still be assigned.");
    const auto warned = [&](HotkeyAction action) {
        QWidget* row = tab->findChild<QWidget*>(action.rawValue());
        if (!row)
            return false;
        for (const QLabel* label : row->findChildren<QLabel*>()) {
            if (label->isVisibleTo(row) && label->text() == warning)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(warned(HotkeyAction::dictateToggle));
    EXPECT_FALSE(warned(HotkeyAction::dictateRaw));
}

} // namespace
