#include "Onboarding/OnboardingWindowController.h"

#include "Onboarding/OnboardingFixture.h"
#include "Onboarding/OnboardingView.h"
#include "Preferences/Preferences.h"

#include <QTest>

using namespace quendle;
using Mic = PermissionsBackend::MicrophoneAuthorization;

namespace {

class OnboardingWindowControllerTest : public test::OnboardingFixture {
protected:
    static Hotkey defaultOf(DictationStyle style) { return style.defaultHotkey(); }
};

// Each row is a launch: the account session is made from what the keyring holds, and the
// keyring may hang, as a stalled daemon does, until its calls give up.
TEST_F(OnboardingWindowControllerTest, IsNeededTakesItsRulesInOrder)
{
    struct Case {
        const char* name;
        bool forced;
        Mic microphone;
        bool trusted;
        ServiceMode mode;
        bool key;
        bool token;
        std::optional<HotkeyAction> bound;
        bool needed;
        bool keyringHangs = false;
    };
    const Case cases[] = {
        { "forced, though everything is in place", true, Mic::authorized, true,
            ServiceMode::service, true, true, HotkeyAction::dictatePushToTalk, true },
        { "microphone not determined", false, Mic::notDetermined, true, ServiceMode::service, true,
            true, HotkeyAction::dictatePushToTalk, true },
        { "not trusted for accessibility", false, Mic::authorized, false, ServiceMode::ownKey, true,
            true, HotkeyAction::dictateToggle, true },
        { "own key without a key", false, Mic::authorized, true, ServiceMode::ownKey, false, true,
            HotkeyAction::dictateToggle, true },
        { "service mode signed out", false, Mic::authorized, true, ServiceMode::service, true,
            false, HotkeyAction::dictatePushToTalk, true },
        { "only raw dictation bound", false, Mic::authorized, true, ServiceMode::service, true,
            true, HotkeyAction::dictateRaw, true },
        { "service, signed in, push-to-talk, no key", false, Mic::authorized, true,
            ServiceMode::service, false, true, HotkeyAction::dictatePushToTalk, false },
        { "own key with a key and the toggle, never signed in", false, Mic::authorized, true,
            ServiceMode::ownKey, true, false, HotkeyAction::dictateToggle, false },
        { "own key, the keyring cannot say whether a key is stored", false, Mic::authorized, true,
            ServiceMode::ownKey, false, false, HotkeyAction::dictateToggle, false, true },
        { "service, the keyring cannot say whether a token is stored", false, Mic::authorized, true,
            ServiceMode::service, false, false, HotkeyAction::dictatePushToTalk, false, true },
        { "with a hung keyring the bindings still decide", false, Mic::authorized, true,
            ServiceMode::service, false, false, HotkeyAction::dictateRaw, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(UserDefaults::standardFilePath());
        if (c.forced)
            UserDefaults::standard().setBool(QStringLiteral("forceOnboarding"), true);
        permissions->microphone = c.microphone;
        permissions->accessibilityTrusted = c.trusted;
        setMode(c.mode);
        const KeychainStore keychain;
        for (const auto& [stored, account] : { std::pair(c.key, KeychainStore::Account::openAIKey),
                 std::pair(c.token, KeychainStore::Account::deviceToken) }) {
            if (stored)
                keychain.save(QStringLiteral("stored"), account);
            else
                keychain.remove(account);
        }
        makeManager();
        if (c.bound)
            manager->store().set(defaultOf(DictationStyle::hold), *c.bound);
        if (c.keyringHangs)
            secrets->hang();
        AccountSession launched { KeychainStore() };
        EXPECT_EQ(test::finish(OnboardingWindowController::isNeeded(launched),
                      KeychainStore::answerBound + std::chrono::seconds(30)),
            c.needed);
        secrets->letGo();
    }
    EXPECT_TRUE(permissions->openedPages.isEmpty());
}

TEST_F(OnboardingWindowControllerTest, ShowCentresOnlyAWindowThatIsNotOnScreen)
{
    OnboardingWindowController controller(
        manager.get(), [] {}, OnboardingModel::Environment { &session, &clock, {} });
    EXPECT_EQ(controller.window(), nullptr);
    controller.show();
    QWidget* window = controller.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->width(), OnboardingView::width);
    EXPECT_FALSE(window->windowTitle().isEmpty());
    const QPoint screenCentre = window->screen()->availableGeometry().center();
    const auto isCentred
        = [&] { return (window->frameGeometry().center() - screenCentre).manhattanLength() <= 4; };
    EXPECT_TRUE(isCentred());
    window->move(window->pos() + QPoint(40, 30));
    const QPoint moved = window->pos();
    controller.show();
    EXPECT_EQ(window->pos(), moved);

    OnboardingView* view = controller.view();
    controller.close();
    EXPECT_FALSE(window->isVisible());
    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_EQ(controller.view(), view);
    EXPECT_TRUE(isCentred());
}

} // namespace
