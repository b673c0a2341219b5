/*
 * Fixes the texts and settings addresses of the two permissions, and how the service turns the
 * desktop's raw answers into states. Tests of the service put a scoped fake desktop in place, set
 * its answers, and then call static functions that reach the fake without being handed it. The
 * fake also counts checks and records opened pages, so a test can see how the service asked as
 * well as what it returned.
 */
#include "Permissions/PermissionsService.h"

#include "fakes/FakePermissionsBackend.h"
#include "support/FinishTask.h"

#include <gmock/gmock.h>

using namespace quendle;
using Authorization = PermissionsBackend::MicrophoneAuthorization;
using Page = PermissionsBackend::SettingsPage;

TEST(Permission, CasesInOrderWithTheirTexts)
{
    const auto& cases = Permission::allCases();
    // Fatal, because the next two lines index into the list. The order is part of the check:
    // accessibility comes first.
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0], Permission::accessibility);
    EXPECT_EQ(cases[1], Permission::microphone);

    const Permission accessibility = Permission::accessibility;
    // The raw value and the id are the same lower-case word, while the title is what people read.
    EXPECT_EQ(accessibility.rawValue(), QStringLiteral("accessibility"));
    EXPECT_EQ(accessibility.id(), QStringLiteral("accessibility"));
    EXPECT_EQ(accessibility.title(), QStringLiteral("Accessibility"));
    EXPECT_EQ(accessibility.rationale(),
        QStringLiteral("Lets Quendle paste text into the field you were typing in. Without it, "
                       "transcriptions can only be copied to the clipboard."));
    EXPECT_EQ(accessibility.settingsURL().toString(),
        QStringLiteral(
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));

    const Permission microphone = Permission::microphone;
    EXPECT_EQ(microphone.id(), QStringLiteral("microphone"));
    EXPECT_EQ(microphone.title(), QStringLiteral("Microphone"));
    EXPECT_EQ(microphone.rationale(),
        QStringLiteral(
            "Lets Quendle record what you say. Without it, recording produces silence."));
    EXPECT_EQ(microphone.settingsURL().toString(),
        QStringLiteral(
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"));
}

TEST(PermissionState, LogsNameTheCase)
{
    EXPECT_EQ(PermissionState(PermissionState::granted).name(), QStringLiteral("granted"));
    EXPECT_EQ(PermissionState(PermissionState::denied).name(), QStringLiteral("denied"));
    EXPECT_EQ(
        PermissionState(PermissionState::notDetermined).name(), QStringLiteral("notDetermined"));
}

TEST(PermissionsService, MapsTheDesktopsAnswersToStates)
{
    struct Case {
        bool trusted;
        Authorization microphone;
        PermissionState accessibilityState;
        PermissionState microphoneState;
        bool allGranted;
    };
    // Accessibility has two answers, so not being trusted maps straight to denied. The microphone
    // has four, of which restricted and denied both become denied, while notDetermined is kept
    // apart. The last column is true just where both states are granted.
    const Case cases[] = {
        { true, Authorization::authorized, PermissionState::granted, PermissionState::granted,
            true },
        { false, Authorization::notDetermined, PermissionState::denied,
            PermissionState::notDetermined, false },
        { true, Authorization::notDetermined, PermissionState::granted,
            PermissionState::notDetermined, false },
        { true, Authorization::denied, PermissionState::granted, PermissionState::denied, false },
        { true, Authorization::restricted, PermissionState::granted, PermissionState::denied,
            false },
        { false, Authorization::authorized, PermissionState::denied, PermissionState::granted,
            false },
    };
    // One fake serves all the rounds. Both answers are overwritten at the start of each, so
    // nothing carries over.
    test::ScopedFakePermissions desktop;
    for (const auto& c : cases) {
        desktop->accessibilityTrusted = c.trusted;
        desktop->microphone = c.microphone;
        EXPECT_EQ(PermissionsService::state(Permission::accessibility), c.accessibilityState);
        EXPECT_EQ(PermissionsService::state(Permission::microphone), c.microphoneState);
        EXPECT_EQ(PermissionsService::allGranted(), c.allGranted);
        // The answers were set by hand beforehand, so a request is expected to end in the state
        // that the plain check reported.
        EXPECT_EQ(test::finish(PermissionsService::request(Permission::accessibility)),
            c.accessibilityState);
        EXPECT_EQ(
            test::finish(PermissionsService::request(Permission::microphone)), c.microphoneState);
    }
}

TEST(PermissionsService, EveryCheckAsksTheDesktopAgainAndAllGrantedStopsAtTheFirstMissing)
{
    test::ScopedFakePermissions desktop;
    desktop->accessibilityTrusted = false;
    EXPECT_FALSE(PermissionsService::allGranted());
    // One check of accessibility and none of the microphone: the first refusal already settles the
    // answer.
    EXPECT_EQ(desktop->accessibilityChecks, 1);
    EXPECT_EQ(desktop->microphoneChecks, 0);

    desktop->accessibilityTrusted = true;
    EXPECT_EQ(PermissionsService::state(Permission::accessibility), PermissionState::granted);
    // A remembered refusal would have returned denied and left this count at 1.
    EXPECT_EQ(desktop->accessibilityChecks, 2);
}

TEST(PermissionsService, OpensTheSettingsPageOfEachPermission)
{
    test::ScopedFakePermissions desktop;
    PermissionsService::openSystemSettings(Permission::microphone);
    PermissionsService::openSystemSettings(Permission::accessibility);
    // The pages are opened in the opposite order to allCases(). The comparison includes the order,
    // so swapping the two pages would fail.
    EXPECT_EQ(desktop->openedPages, (QList<Page> { Page::microphone, Page::accessibility }));
}
