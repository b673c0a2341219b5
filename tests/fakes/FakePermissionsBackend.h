#pragma once

#include "Platform/Permissions/PermissionsBackend.h"

#include <QList>
#include <memory>

namespace quendle::test {

// Answers what a test sets and remembers which settings pages were asked for. Install it with
// `ScopedFakePermissions`.
class FakePermissionsBackend final : public PermissionsBackend {
public:
    bool isAccessibilityTrusted() override
    {
        ++accessibilityChecks;
        return accessibilityTrusted;
    }
    MicrophoneAuthorization microphoneAuthorization() override
    {
        ++microphoneChecks;
        return microphone;
    }
    bool openSettingsPage(SettingsPage page) override
    {
        openedPages.append(page);
        return hasSettingsPages;
    }

    bool accessibilityTrusted = true;
    MicrophoneAuthorization microphone = MicrophoneAuthorization::authorized;
    int accessibilityChecks = 0;
    int microphoneChecks = 0;
    QList<SettingsPage> openedPages;
    bool hasSettingsPages = true;
};

// Installs a fresh fake for the scope and puts the desktop's answers back after it.
class ScopedFakePermissions {
public:
    ScopedFakePermissions();
    ~ScopedFakePermissions();
    FakePermissionsBackend& operator*() { return *m_backend; }
    FakePermissionsBackend* operator->() { return m_backend.get(); }

private:
    std::shared_ptr<FakePermissionsBackend> m_backend;
};

} // namespace quendle::test
