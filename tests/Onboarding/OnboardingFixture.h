#pragma once

#include "Account/AccountSession.h"
#include "Account/ServiceMode.h"
#include "Hotkeys/HotkeyManager.h"
#include "Hotkeys/SystemShortcuts.h"
#include "Onboarding/OnboardingView.h"
#include "Onboarding/ServiceFixture.h"
#include "Onboarding/StepRow.h"
#include "Platform/Application/ApplicationActivation.h"
#include "Platform/Power/SystemWake.h"
#include "Security/KeychainStore.h"
#include "fakes/FakeDesktopShortcuts.h"
#include "fakes/FakePermissionsBackend.h"
#include "fakes/VirtualClock.h"
#include "support/FinishTask.h"

#include <QFile>
#include <memory>
#include <stdexcept>

namespace quendle::test {

// The desktop the onboarding window reads its facts from, all of it under the test's control:
// permissions, the desktop's shortcuts, the keyring, the service mode, the account session (on
// the Quendle service at 127.0.0.1) and the hotkey bindings in the standard user defaults.
class OnboardingFixture : public ServiceFixture {
protected:
    OnboardingFixture()
        : shortcuts(std::make_shared<FakeDesktopShortcuts>())
    {
        QFile::remove(UserDefaults::standardFilePath());
        pointServiceAt(service.baseURL());
        SystemShortcuts::setSource(shortcuts);
        makeManager();
    }
    ~OnboardingFixture() override { SystemShortcuts::setSource(nullptr); }

    // A new manager reads the stored bindings again, as a new launch would.
    void makeManager()
    {
        manager = std::make_unique<HotkeyManager>(HotkeyManager::Environment {
            &UserDefaults::standard(),
            &clock,
            {},
            std::make_unique<ApplicationActivation>(),
            std::make_unique<SystemWake>(),
        });
    }

    static StepRow& rowOf(const OnboardingView& view, OnboardingStep step)
    {
        for (StepRow* row : view.rows()) {
            if (row->step() == step)
                return *row;
        }
        throw std::logic_error("no row for the step");
    }

    static void setMode(ServiceMode mode) { ServiceMode::store(mode); }
    static void storeKey()
    {
        KeychainStore().save(QStringLiteral("sk-stored"), KeychainStore::Account::openAIKey);
    }
    void signIn() { finish(session.didSignIn(QStringLiteral("device-token"))); }
    void signOut() { finish(session.signOut()); }
    void grantBoth()
    {
        permissions->accessibilityTrusted = true;
        permissions->microphone = PermissionsBackend::MicrophoneAuthorization::authorized;
    }
    // The desktop already uses Control-Alt-Space.
    void takeControlAltSpace() { shortcuts->shortcuts = { { 49, 0x40000 | 0x80000 } }; }

    VirtualClock clock;
    ScopedFakePermissions permissions;
    std::shared_ptr<FakeDesktopShortcuts> shortcuts;
    std::unique_ptr<HotkeyManager> manager;
};

} // namespace quendle::test
