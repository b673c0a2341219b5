#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace quendle {

// The application whose window is active, the one the user is dictating into.
class FrontmostApplication {
public:
    virtual ~FrontmostApplication();

    // Its identifier (the desktop-file id where the window names one, else its window class);
    // none when no window is active.
    virtual std::optional<QString> identifier() = 0;

    // The desktop's; tests install a fake. Null restores the desktop's.
    static FrontmostApplication& shared();
    static void setShared(std::shared_ptr<FrontmostApplication> application);
};

// The identifier of the shared frontmost application, asked now.
std::optional<QString> frontmostApplicationIdentifier();

} // namespace quendle
