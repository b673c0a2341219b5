#include "Onboarding/DictationStyle.h"
#include "Onboarding/OnboardingFixture.h"
#include "Onboarding/OnboardingModel.h"
#include "servers/ScriptedHttpServer.h"
#include "support/WindowManager.h"
#include "support/XTestKeyboard.h"

#include <gtest/gtest.h>

using namespace quendle;

namespace {

using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;

// The onboarding on a desktop whose window manager holds Control+Alt+Space (icewm, for its
// address bar) and on one that leaves it free (openbox): the toggle's default is a hotkey
// that works there.
class DictationStyleX11Test : public test::OnboardingFixture {
protected:
    DictationStyleX11Test() { SystemShortcuts::setSource(nullptr); }

    test::XTestKeyboard keepsTheServerUp;
    test::ScriptedHttpServer openAI;
};

TEST_F(DictationStyleX11Test, TheToggleDefaultIsOneTheWindowManagerLeavesFree)
{
    const ModifierSet controlAlt { { Kind::control, Side::left }, { Kind::option, Side::left } };
    ModifierSet controlAltSuper = controlAlt;
    controlAltSuper.insert({ Kind::command, Side::left });
    struct Case {
        const char* windowManager;
        ModifierSet offered;
    };
    const Case cases[] = { { "icewm", controlAltSuper }, { "openbox", controlAlt } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowManager);
        const test::WindowManager desktop(
            qEnvironmentVariable("DISPLAY"), QString::fromLatin1(c.windowManager));
        ASSERT_TRUE(desktop.isRunning());
        const Hotkey offered(49, c.offered, Hotkey::Trigger::press, true, false);
        manager->set(std::nullopt, HotkeyAction::dictateToggle);
        OnboardingModel model(
            *manager, OnboardingModel::Environment { &session, &clock, openAI.baseUrl() });
        EXPECT_EQ(model.hotkey(DictationStyle::toggle), offered);
        model.choose(DictationStyle::toggle);
        EXPECT_EQ(manager->store().hotkey(HotkeyAction::dictateToggle), offered);
    }
}

} // namespace
