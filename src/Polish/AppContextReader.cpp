/*
 * Gathers the context for polishing at the moment of the call: the frontmost application's
 * identifier, the focused element's role and the caller's vocabulary and style. Either lookup may
 * find nothing, and the context is still returned without that part.
 */
#include "AppContextReader.h"

#include "Platform/Accessibility/AtspiFocusedElement.h"
#include "Platform/Workspace/FrontmostApplication.h"

namespace quendle {

namespace {
std::shared_ptr<FocusedElement>& installed()
{
    static std::shared_ptr<FocusedElement> element;
    return element;
}
} // namespace

PolishContext AppContextReader::current(const QStringList& vocabulary, TextStyle style)
{
    const std::optional<QString> application = frontmostApplicationIdentifier();
    return PolishContext { vocabulary, application, focusedRole(), style };
}

void AppContextReader::setFocusedElement(std::shared_ptr<FocusedElement> element)
{
    installed() = std::move(element);
}

std::optional<QString> AppContextReader::focusedRole()
{
    // Checked on each call, not just the first, so a null from setFocusedElement brings AT-SPI
    // back at the next read.
    if (!installed())
        installed() = std::make_shared<AtspiFocusedElement>();
    return installed()->role(requestTimeout);
}

} // namespace quendle
