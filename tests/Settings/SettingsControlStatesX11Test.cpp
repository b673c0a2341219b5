// The state of the settings window's controls as a person sees it, in the light and the dark
// scheme: the keyboard's place, an accent ring that every kind of control draws once Tab has
// reached it and none once the mouse is used, and a disabled control drawn dimmed.
#include "DesignSystem/BrenButton.h"
#include "DesignSystem/BrenSlider.h"
#include "DesignSystem/CheckMark.h"
#include "DesignSystem/CheckRow.h"
#include "DesignSystem/FieldFrame.h"
#include "DesignSystem/LinkButton.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/PillSwitch.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Preferences/Preferences.h"
#include "Settings/ChoiceRow.h"
#include "Settings/PositionChoice.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindowController.h"
#include "Settings/StyleRow.h"
#include "Settings/TabPill.h"
#include "fakes/FakePermissionsBackend.h"
#include "fakes/FixedColorScheme.h"
#include "support/FinishTask.h"
#include "support/FocusRingProbe.h"
#include "support/IdleHotkeyManager.h"
#include "support/Pixels.h"
#include "support/Screenshots.h"
#include "support/X11Input.h"
#include "support/XTestKeyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendle;
using test::FocusRingProbe;
using Tab = SettingsView::Tab;

namespace {

using Points = std::function<QList<QPointF>(QWidget&)>;

struct Kind {
    const char* name;
    Tab tab;
    std::function<bool(QWidget*)> is;
    // Where the ring passes, in the control's coordinates.
    Points ring;
    // Where the mouse presses it: a point of the control.
    std::function<QPointF(QWidget&)> press
        = [](QWidget& control) { return QRectF(control.rect()).center(); };
};

template <typename Control> bool isA(QWidget* widget)
{
    return qobject_cast<Control*>(widget) != nullptr;
}

bool named(QWidget* widget, const QString& name)
{
    auto* button = qobject_cast<QAbstractButton*>(widget);
    return widget->objectName() == name || widget->accessibleName() == name
        || (button && button->text() == name);
}

Points aroundRect(double bottomCut = 0)
{
    return [bottomCut](QWidget& control) {
        return FocusRingProbe::around(QRectF(control.rect()).adjusted(0, 0, 0, -bottomCut));
    };
}

// Around the rounded field that holds the text editor, in the editor's coordinates.
Points aroundField()
{
    return [](QWidget& editor) {
        const auto* field = qobject_cast<FieldFrame*>(editor.parentWidget());
        if (!field)
            field = qobject_cast<FieldFrame*>(editor.parentWidget()->parentWidget());
        return FocusRingProbe::around(
            QRectF(field->rect()).translated(editor.mapFrom(field, QPoint())));
    };
}

Points insideRect(double inset)
{
    return
        [inset](QWidget& control) { return FocusRingProbe::inside(QRectF(control.rect()), inset); };
}

QRectF knobOf(const BrenSlider& slider)
{
    const double w = slider.width();
    const double left = std::clamp(w * slider.fraction() - 9, 0.0, w - 18);
    return QRectF(left, 0, 18, 18);
}

// The box and the caption's text of a check row; the empty rest of the row has no ring.
QRectF checkAndCaption(const CheckRow& row)
{
    QRect content = row.mark()->geometry();
    for (QWidget* child : row.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != row.mark())
            content |= child->childrenRect().translated(child->pos());
    }
    return QRectF(content);
}

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        { "tab pill", Tab::general,
            [](QWidget* w) { return isA<TabPill>(w) && named(w, QStringLiteral("Hotkeys")); },
            insideRect(0) },
        { "indicator tile", Tab::general, isA<PositionChoice>,
            [](QWidget& tile) {
                return FocusRingProbe::inside(
                    QRectF(0, 0, tile.width(), PositionChoice::miniatureHeight), 4);
            },
            [](QWidget& tile) { return QPointF(tile.width() / 2.0, 39); } },
        { "switch", Tab::general,
            [](QWidget* w) {
                return isA<PillSwitch>(w)
                    && named(w, QStringLiteral("Play a sound when recording starts and stops"));
            },
            aroundRect() },
        { "slider", Tab::general, isA<BrenSlider>,
            // Above and below the knob: to its sides runs the track.
            [](QWidget& slider) {
                return FocusRingProbe::around(knobOf(static_cast<BrenSlider&>(slider))).mid(2);
            },
            [](QWidget& slider) { return knobOf(static_cast<BrenSlider&>(slider)).center(); } },
        { "language tile", Tab::general,
            [](QWidget* w) { return isA<QAbstractButton>(w) && w->objectName() == "de"; },
            insideRect(0) },
        { "check row", Tab::keys,
            [](QWidget* w) {
                return isA<CheckRow>(w) && named(w, QStringLiteral("swallow-dictateToggle"));
            },
            [](QWidget& row) {
                return FocusRingProbe::around(checkAndCaption(static_cast<CheckRow&>(row)));
            },
            [](QWidget& row) {
                return QPointF(static_cast<CheckRow&>(row).mark()->geometry().center());
            } },
        { "text button", Tab::keys,
            [](QWidget* w) { return named(w, QStringLiteral("clear-dictatePushToTalk")); },
            aroundRect() },
        { "button", Tab::keys,
            [](QWidget* w) {
                return isA<BrenButton>(w) && named(w, QStringLiteral("Open Permissions"));
            },
            aroundRect(1) },
        { "filled button", Tab::permissions,
            [](QWidget* w) {
                auto* button = qobject_cast<BrenButton*>(w);
                return button && button->emphasis() == BrenButton::Emphasis::filled;
            },
            aroundRect(1) },
        { "link button", Tab::account,
            [](QWidget* w) { return isA<LinkButton>(w) && named(w, QStringLiteral("Learn more")); },
            aroundRect() },
        { "model row", Tab::model, isA<ChoiceRow>, insideRect(2) },
        { "language search", Tab::general,
            [](QWidget* w) {
                return isA<QLineEdit>(w) && named(w, QStringLiteral("Search languages"));
            },
            aroundField() },
        { "vocabulary editor", Tab::dictionary, isA<QPlainTextEdit>, aroundField() },
        { "key field", Tab::model, isA<QLineEdit>, aroundField() },
        { "text style row", Tab::dictionary, isA<StyleRow>, insideRect(2) },
    };
    return all;
}

class SettingsControlStatesX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isConnected());
        QFile::remove(UserDefaults::standardFilePath());
        permissions->accessibilityTrusted = false;
        Preferences::setPolishEnabled(true);
        Preferences::setSpokenLanguages(SpokenLanguages::make(false, { QStringLiteral("en") }));
        test::bindBothDictationHotkeys(*hotkeys);
    }

    test::XTestKeyboard keyboard;
    test::ScopedFakePermissions permissions;
    std::unique_ptr<HotkeyManager> hotkeys = test::idleHotkeyManager();
};

// Every scrolling area around the control shows it, with room for its ring.
void bringIntoView(QWidget& control)
{
    for (QWidget* up = control.parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up))
            scroll->ensureWidgetVisible(&control, 30, 30);
    }
}

TEST_F(SettingsControlStatesX11Test, TabDrawsTheRingOnEveryKindOfControlAndTheMouseTakesItAway)
{
    for (const bool dark : { false, true }) {
        test::ScopedColorScheme scheme(dark);
        for (const Kind& kind : kinds()) {
            SCOPED_TRACE(std::string(kind.name) + (dark ? " dark" : " light"));
            UserDefaults::standard().setString(QStringLiteral("serviceMode"),
                kind.tab == Tab::model ? QStringLiteral("ownKey") : QStringLiteral("service"));
            SettingsWindowController controller(hotkeys.get());
            controller.show(kind.tab);
            QWidget& window = *controller.window();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::generousDeadlineMs));
            ASSERT_TRUE(test::X11Input::focus(window));
            FocusRingProbe probe(window, keyboard);

            QWidget* control = probe.tabTo([&](QWidget* w) { return kind.is(w); });
            ASSERT_NE(control, nullptr) << "Tab never reached it";
            bringIntoView(*control);
            EXPECT_TRUE(probe.waitForRing(*control, kind.ring(*control)));
            test::saveScreenshotWhenAsked(window,
                QStringLiteral("focus-%1-%2")
                    .arg(QString::fromUtf8(kind.name).replace(u' ', u'-'),
                        dark ? QStringLiteral("dark") : QStringLiteral("light")));

            // Pressed, then dragged off before it is let go, so nothing is clicked.
            const QPoint pressed = control->mapToGlobal(kind.press(*control)).toPoint();
            test::X11Input::pressAt(pressed);
            EXPECT_TRUE(probe.waitForNoRing(*control, kind.ring(*control)));
            test::X11Input::releaseAt(window.geometry().bottomRight() + QPoint(40, 40));
            window.close();
        }
    }
}

// How far the drawing inside the widget strays from its background at most: full for text in
// ink, less for the same text faded.
int contrastOf(const QWidget& widget, QWidget& window, const QColor& background)
{
    const QImage image = window.grab().toImage();
    const QRectF area(QRect(widget.mapTo(&window, QPoint()), widget.size()));
    int most = 0;
    for (double y = area.top(); y < area.bottom(); ++y)
        for (double x = area.left(); x < area.right(); ++x) {
            const QColor pixel = test::pixelAt(image, x, y);
            most = std::max({ most, std::abs(pixel.red() - background.red()),
                std::abs(pixel.green() - background.green()),
                std::abs(pixel.blue() - background.blue()) });
        }
    return most;
}

// A plain key has no sides to tell apart, a right Option has: the same row, once disabled and
// once not.
TEST_F(SettingsControlStatesX11Test, ADisabledCheckRowIsDrawnDimmed)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::ScopedColorScheme scheme(dark);
        SettingsWindowController controller(hotkeys.get());
        controller.show(Tab::keys);
        QWidget& window = *controller.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::generousDeadlineMs));
        auto* disabled = window.findChild<CheckRow*>(QStringLiteral("sides-dictatePushToTalk"));
        auto* enabled = window.findChild<CheckRow*>(QStringLiteral("sides-dictateToggle"));
        ASSERT_TRUE(disabled && enabled);
        ASSERT_FALSE(disabled->isEnabled());
        ASSERT_TRUE(enabled->isEnabled());
        bringIntoView(*enabled);
        const int full = contrastOf(*enabled, window, Palette::group());
        bringIntoView(*disabled);
        const int dimmed = contrastOf(*disabled, window, Palette::group());
        test::saveScreenshotWhenAsked(
            window, QStringLiteral("disabled-check-row-%1").arg(dark ? "dark" : "light"));
        EXPECT_GT(full, 150);
        EXPECT_LT(dimmed, full * 0.6);
        EXPECT_GT(dimmed, full * 0.2) << "still there to be read";
        window.close();
    }
}

} // namespace
