#include "Onboarding/FinishedScreen.h"

#include "DesignSystem/BrenButton.h"
#include "DesignSystem/FieldFrame.h"
#include "DesignSystem/Palette.h"
#include "Onboarding/DictationStylePicker.h"
#include "Onboarding/OnboardingFixture.h"
#include "Onboarding/OnboardingModel.h"
#include "Onboarding/TryItField.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace quendle;
using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;

namespace {

class FinishedScreenTest : public test::OnboardingFixture {
protected:
    FinishedScreen& makeScreen()
    {
        model = std::make_unique<OnboardingModel>(*manager,
            OnboardingModel::Environment {
                &session, &clock, QUrl(QStringLiteral("http://127.0.0.1:9")) });
        screen = std::make_unique<FinishedScreen>(
            *model, [this] { ++hotkeySettingsOpened; }, [this] { ++closed; });
        return *screen;
    }

    // Declared before the screen so that it is destroyed after it; the manager in the base class
    // outlives both.
    std::unique_ptr<OnboardingModel> model;
    std::unique_ptr<FinishedScreen> screen;
    int hotkeySettingsOpened = 0;
    int closed = 0;
};

TEST_F(FinishedScreenTest, NamesTheHotkeyOfTheChosenStyleOrOffersToChooseOne)
{
    struct Case {
        const char* name;
        std::optional<DictationStyle::Value> style;
        bool removeItsBinding;
        const char* instruction;
        QStringList caps;
        const char* explanationStart;
    };
    // A null instruction marks the case where no hotkey is bound and the screen must offer the
    // choice instead.
    const Case cases[] = {
        { "toggle", DictationStyle::toggle, false, "Try it right here: press",
            { "Ctrl", "Alt", "Space" }, "and talk. Press again" },
        { "hold", DictationStyle::hold, false, "Try it right here: hold", { "Right Alt" },
            "and talk. Let go" },
        { "hold, its hotkey removed in Settings", DictationStyle::hold, true, nullptr, {},
            nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeManager();
        makeScreen();
        if (c.style)
            model->choose(*c.style);
        // Comes after choose, which binds the style's hotkey, and after the screen is built, so
        // the screen has to follow a change made while it exists.
        if (c.removeItsBinding)
            manager->store().set(std::nullopt, DictationStyle(*c.style).action());
        const bool bound = c.instruction != nullptr;
        // The screen itself is not shown here. isVisibleTo tells whether a part would appear if it
        // were, and exactly one of the two parts may.
        EXPECT_EQ(screen->hotkeyPart()->isVisibleTo(screen.get()), bound);
        EXPECT_EQ(screen->choosePart()->isVisibleTo(screen.get()), !bound);
        if (bound) {
            EXPECT_EQ(screen->instruction()->text(), QString::fromUtf8(c.instruction));
            EXPECT_EQ(screen->shownCaps(), c.caps);
            EXPECT_TRUE(
                screen->explanation()->text().startsWith(QString::fromUtf8(c.explanationStart)));
        }
        // Removes the defaults file, as the fixture does at its start, before the next case makes
        // its manager.
        QFile::remove(UserDefaults::standardFilePath());
    }
    // The last case left the screen without a hotkey, so the choose button is the one on offer at
    // this point.
    screen->chooseButton()->click();
    EXPECT_EQ(hotkeySettingsOpened, 1);
    screen->closeButton()->click();
    EXPECT_EQ(closed, 1);
}

TEST_F(FinishedScreenTest, TheTryItFieldTakesTheKeyboardAndStaysTwoLinesTall)
{
    // Bound before the screen is built, so the screen starts with a hotkey to try.
    manager->store().set(
        DictationStyle(DictationStyle::hold).defaultHotkey(), HotkeyAction::dictatePushToTalk);
    makeScreen();
    // A second window with a text field is shown first, so the editor has to win the keyboard from
    // a competitor.
    QLineEdit elsewhere;
    elsewhere.show();
    screen->show();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    QPlainTextEdit* editor = screen->tryIt()->editor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }));
    // The frame shows the focus: accent colour and width 2 while the editor has it, the plain
    // border and width 1 once the close button takes it below.
    EXPECT_EQ(screen->tryIt()->frame()->border(), (FieldFrame::Stroke { Palette::accent(), 2 }));
    const int emptyHeight = editor->height();
    QTest::keyClicks(editor, QStringLiteral("one line"));
    EXPECT_EQ(editor->height(), emptyHeight);
    // Twelve times 20 characters add 240 to the text, and the field must keep its height
    // regardless.
    QTest::keyClicks(editor, QString(QStringLiteral("and many more words ")).repeated(12));
    EXPECT_EQ(editor->height(), emptyHeight);
    // At least two and less than three line spacings: two lines plus the editor's own margins.
    EXPECT_GE(emptyHeight, 2 * editor->fontMetrics().lineSpacing());
    EXPECT_LT(emptyHeight, 3 * editor->fontMetrics().lineSpacing());

    screen->closeButton()->setFocus();
    EXPECT_EQ(
        screen->tryIt()->frame()->border(), (FieldFrame::Stroke { Palette::controlBorder(), 1 }));
}

// What a card shows: the sides spelled out and the keys named as the desktop names them.
TEST(DictationStylePickerTest, CardsSpellOutTheSidesInTheDesktopsKeyNames)
{
    struct Case {
        const char* name;
        Hotkey hotkey;
        QStringList caps;
    };
    const auto press = [](std::uint16_t keyCode, ModifierSet modifiers, bool sided = false) {
        return Hotkey(keyCode, std::move(modifiers), Hotkey::Trigger::press, true, sided);
    };
    const ModifierKey leftControl { Kind::control, Side::left };
    const Case cases[] = {
        { "the hold default", DictationStyle(DictationStyle::hold).defaultHotkey(),
            { "Right Alt" } },
        { "the toggle default",
            DictationStyle(DictationStyle::toggle).defaultHotkey([](const Hotkey&) {
                return false;
            }),
            { "Ctrl", "Alt", "Space" } },
        { "the toggle's fallback",
            DictationStyle(DictationStyle::toggle).defaultHotkey([](const Hotkey&) {
                return true;
            }),
            { "Ctrl", "Alt", "Super", "Space" } },
        { "left Super with F1, sides told apart",
            press(122, { { Kind::command, Side::left } }, true), { "Left Super", "F1" } },
        { "a double tap of right Shift",
            Hotkey(std::nullopt, { { Kind::shift, Side::right } }, Hotkey::Trigger::doubleTap,
                false, true),
            { "Right Shift", "Right Shift" } },
        { "Home", press(115, { leftControl }), { "Ctrl", "Home" } },
        { "End", press(119, { leftControl }), { "Ctrl", "End" } },
        { "Page Up", press(116, { leftControl }), { "Ctrl", "Page Up" } },
        { "Page Down", press(121, { leftControl }), { "Ctrl", "Page Down" } },
        { "Backspace", press(51, { leftControl }), { "Ctrl", "Backspace" } },
        { "Delete", press(117, { leftControl }), { "Ctrl", "Delete" } },
        { "Return", press(36, { leftControl }), { "Ctrl", "Return" } },
        { "Tab", press(48, { leftControl }), { "Ctrl", "Tab" } },
        { "Esc", press(53, { leftControl }), { "Ctrl", "Esc" } },
        { "an arrow stays an arrow", press(125, { leftControl }), { "Ctrl", "↓" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DictationStylePicker picker(
            [&](DictationStyle style) {
                return style == DictationStyle::hold
                    ? c.hotkey
                    : DictationStyle(style).defaultHotkey([](const Hotkey&) { return false; });
            },
            [](DictationStyle) {}, [] {});
        picker.display(DictationStyle::hold);
        EXPECT_EQ(picker.shownCaps(DictationStyle::hold), c.caps);
    }
}

TEST_F(FinishedScreenTest, BothCardsHaveTheHeightOfTheTallerOne)
{
    model = std::make_unique<OnboardingModel>(
        *manager, OnboardingModel::Environment { &session, &clock, {} });
    DictationStylePicker picker([&](DictationStyle style) { return model->hotkey(style); },
        [&](DictationStyle style) { model->choose(style); }, [] {});
    picker.setFixedWidth(476);
    picker.display(std::nullopt);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    EXPECT_EQ(
        picker.card(DictationStyle::hold)->height(), picker.card(DictationStyle::toggle)->height());
    EXPECT_EQ(
        picker.card(DictationStyle::hold)->width(), picker.card(DictationStyle::toggle)->width());
    QTest::mouseClick(picker.card(DictationStyle::toggle), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(model->style(), DictationStyle::toggle);
    picker.display(model->style());
    EXPECT_TRUE(picker.card(DictationStyle::toggle)->isChecked());
    EXPECT_FALSE(picker.card(DictationStyle::hold)->isChecked());
}

} // namespace

// At the first-run window's width, the longest defaults and a many-key binding keep every cap
// whole inside its card's band: caps that do not fit on one line go on to the next.
TEST(DictationStylePickerTest, EveryCapLiesWholeInsideItsBand)
{
    using Kind = ModifierKey::Kind;
    using Side = ModifierKey::Side;
    const Hotkey manyKeys(116,
        { { Kind::control, Side::left }, { Kind::option, Side::right }, { Kind::shift, Side::left },
            { Kind::command, Side::right } },
        Hotkey::Trigger::press, true, true);
    const Hotkey toggleWhereTheDesktopHoldsControlAltSpace
        = DictationStyle(DictationStyle::toggle).defaultHotkey([](const Hotkey&) { return true; });
    DictationStylePicker picker(
        [&](DictationStyle style) {
            return style == DictationStyle::hold ? manyKeys
                                                 : toggleWhereTheDesktopHoldsControlAltSpace;
        },
        [](DictationStyle) {}, [] {});
    picker.setFixedWidth(476);
    picker.display(std::nullopt);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    for (const DictationStyle style : { DictationStyle::hold, DictationStyle::toggle }) {
        const QStringList caps = picker.shownCaps(style);
        ASSERT_GE(caps.size(), 4);
        int seen = 0;
        for (const QLabel* label : picker.card(style)->findChildren<QLabel*>()) {
            if (!caps.contains(label->text()))
                continue;
            ++seen;
            const QWidget* band = label->parentWidget();
            EXPECT_TRUE(QRect(QPoint(), band->size()).contains(label->geometry()))
                << label->text().toStdString() << " at " << label->geometry().x() << ","
                << label->geometry().y() << " in a band of " << band->width() << "x"
                << band->height();
        }
        EXPECT_EQ(seen, caps.size());
    }
}
