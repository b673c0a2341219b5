#pragma once

namespace quendle {

// What the desktop says about the program's two permissions. Nothing here prompts the user.
class PermissionsBackend {
public:
    enum class MicrophoneAuthorization { authorized, notDetermined, denied, restricted };
    enum class SettingsPage { accessibility, microphone };

    virtual ~PermissionsBackend();

    // Whether the program may watch the keyboard and post keys to other windows.
    virtual bool isAccessibilityTrusted() = 0;
    virtual MicrophoneAuthorization microphoneAuthorization() = 0;
    // Shows the desktop's page where the user grants the permission, where the desktop has
    // one, without waiting; false when there is none to open.
    virtual bool openSettingsPage(SettingsPage page) = 0;
};

} // namespace quendle
