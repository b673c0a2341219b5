#include "Settings/PermissionsModel.h"

#include "DesignSystem/BrenButton.h"
#include "Permissions/PermissionsService.h"
#include "Settings/PermissionRow.h"
#include "Settings/PermissionsTab.h"
#include "fakes/FakePermissionsBackend.h"
#include "support/ScopedEnvironment.h"
#include "support/TaskWait.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendle;
using Microphone = PermissionsBackend::MicrophoneAuthorization;

namespace {

class PermissionsModelTest : public ::testing::Test {
protected:
    test::ScopedFakePermissions permissions;
};

TEST_F(PermissionsModelTest, StatesAreReadWhenToldAndNeverBefore)
{
    struct Case {
        bool trusted;
        Microphone microphone;
        PermissionState accessibility;
        PermissionState microphoneState;
    };
    // Accessibility is either trusted or not, so it reads as granted or denied. The microphone has
    // four answers for three states: restricted counts as denied.
    const Case cases[] = {
        { true, Microphone::authorized, PermissionState::granted, PermissionState::granted },
        { false, Microphone::notDetermined, PermissionState::denied,
            PermissionState::notDetermined },
        { false, Microphone::restricted, PermissionState::denied, PermissionState::denied },
        { true, Microphone::denied, PermissionState::granted, PermissionState::denied },
    };
    for (const Case& c : cases) {
        PermissionsModel model([] {});
        // From the second case on the fake still holds the previous answers, so these two lines
        // also show that building a model reads nothing.
        EXPECT_EQ(model.state(Permission::accessibility), PermissionState::notDetermined);
        EXPECT_EQ(model.state(Permission::microphone), PermissionState::notDetermined);
        permissions->accessibilityTrusted = c.trusted;
        permissions->microphone = c.microphone;
        QSignalSpy changes(&model, &PermissionsModel::statesChanged);
        model.refresh();
        // Reads the same answers again. One signal for both calls means that the first told of all
        // its changes at once and the second kept quiet.
        model.refresh();
        EXPECT_EQ(changes.count(), 1) << "an unchanged read notified";
        EXPECT_EQ(model.state(Permission::accessibility), c.accessibility);
        EXPECT_EQ(model.state(Permission::microphone), c.microphoneState);
    }
}

TEST_F(PermissionsModelTest, ARequestRefreshesAndBringsTheSettingsBack)
{
    int returned = 0;
    PermissionsModel model([&] { ++returned; });
    permissions->microphone = Microphone::denied;
    model.refresh();
    model.request(Permission::microphone);
    // The callback may come later than the call, so the test waits for it before reading the
    // state.
    ASSERT_TRUE(test::waitUntil([&] { return returned == 1; }));
    EXPECT_EQ(model.state(Permission::microphone), PermissionState::denied);
    model.openSettings(Permission::accessibility);
    // The list holds this one page alone, so the request for the denied microphone opened none.
    EXPECT_EQ(permissions->openedPages,
        QList<PermissionsBackend::SettingsPage> {
            PermissionsBackend::SettingsPage::accessibility });
}

TEST_F(PermissionsModelTest, TheTabShowsEachRowsStateAndButtons)
{
    permissions->accessibilityTrusted = false;
    permissions->microphone = Microphone::authorized;
    PermissionsTab tab([] {});
    tab.show();
    const auto rows = tab.findChildren<PermissionRow*>();
    // Stops here on a wrong count, since the loop would pass without checking anything if there
    // were no rows.
    ASSERT_EQ(rows.size(), 2);
    for (const PermissionRow* row : rows) {
        // The fake grants only the microphone, so the row's name decides what to expect: the other
        // row must offer an enabled, filled grant button.
        const bool granted = row->objectName() == QStringLiteral("microphone");
        SCOPED_TRACE(row->objectName().toStdString());
        EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("status"))->text(),
            granted ? QStringLiteral("Granted") : QStringLiteral("Not granted"));
        EXPECT_EQ(row->grantButton()->isEnabled(), !granted);
        EXPECT_EQ(row->grantButton()->emphasis(),
            granted ? BrenButton::Emphasis::normal : BrenButton::Emphasis::filled);
        EXPECT_TRUE(row->settingsButton()->isEnabled());
    }
}

} // namespace

namespace {

// "Open the system settings" on a desktop without GNOME's settings program: the desktop's own
// backend opens nothing, and the row says where to look instead, also to a screen reader; with
// the program, nothing is said.
TEST(PermissionsTabSettingsTest, WithoutASettingsPageTheRowSaysWhereToLook)
{
    PermissionsService::setBackend(nullptr);
    for (const bool withProgram : { false, true }) {
        SCOPED_TRACE(withProgram ? "with gnome-control-center" : "without");
        QTemporaryDir bin;
        if (withProgram) {
            QFile program(bin.filePath(QStringLiteral("gnome-control-center")));
            ASSERT_TRUE(program.open(QIODevice::WriteOnly));
            program.write("#!/bin/sh\n");
            program.close();
            program.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        const test::ScopedEnvironment path("PATH", bin.path().toUtf8());
        PermissionsTab tab;
        tab.show();
        for (const Permission permission : Permission::allCases()) {
            auto* row = tab.findChild<PermissionRow*>(permission.rawValue());
            ASSERT_TRUE(row);
            QTest::mouseClick(row->settingsButton(), Qt::LeftButton);
            row = tab.findChild<PermissionRow*>(permission.rawValue());
            ASSERT_TRUE(row);
            const auto* note = row->findChild<QLabel*>(QStringLiteral("whereToLook"));
            const QString sentence = PermissionRow::whereToLook(permission);
            EXPECT_EQ(note != nullptr, !withProgram) << permission.rawValue().toStdString();
            if (note) {
                EXPECT_EQ(note->text(), sentence);
            }
            EXPECT_EQ(
                row->settingsButton()->accessibleDescription(), withProgram ? QString() : sentence);
        }
    }
}

} // namespace
