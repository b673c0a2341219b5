#pragma once

#include "Platform/Workspace/FrontmostApplication.h"

namespace quendle {

// The window manager's active window (_NET_ACTIVE_WINDOW) and the application it names: its
// desktop-file id (_GTK_APPLICATION_ID) when it has one, else its WM_CLASS class.
class X11FrontmostApplication final : public FrontmostApplication {
public:
    std::optional<QString> identifier() override;
};

} // namespace quendle
