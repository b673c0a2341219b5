/*
 * Holds the one source of the active application's identifier, creating the X11 one when the
 * holder is empty, and offers a free function that asks it.
 */
#include "FrontmostApplication.h"

#include "Platform/Workspace/X11FrontmostApplication.h"

namespace quendle {

namespace {
std::shared_ptr<FrontmostApplication>& current()
{
    static std::shared_ptr<FrontmostApplication> application;
    return application;
}
} // namespace

FrontmostApplication::~FrontmostApplication() = default;

FrontmostApplication& FrontmostApplication::shared()
{
    if (!current())
        current() = std::make_shared<X11FrontmostApplication>();
    // The reference is good only until setShared swaps the object, so it is better fetched for
    // each use than kept.
    return *current();
}

void FrontmostApplication::setShared(std::shared_ptr<FrontmostApplication> application)
{
    current() = std::move(application);
}

std::optional<QString> frontmostApplicationIdentifier()
{
    return FrontmostApplication::shared().identifier();
}

} // namespace quendle
