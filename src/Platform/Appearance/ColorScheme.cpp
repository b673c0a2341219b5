/*
 * Holds two process-wide statics, an installed scheme and a list of observers, behind the
 * interface's static methods. Reads go to the installed scheme if there is one, otherwise to a
 * desktop scheme built on the first such read. A change prunes the observers, then calls them;
 * nothing is locked.
 */
#include "Platform/Appearance/ColorScheme.h"

#include "Platform/Appearance/DesktopColorScheme.h"

#include <vector>

namespace quendle {

namespace {
std::shared_ptr<ColorScheme>& installed()
{
    static std::shared_ptr<ColorScheme> scheme;
    return scheme;
}

struct Observer {
    QPointer<QObject> context;
    std::function<void()> callback;
};

std::vector<Observer>& observers()
{
    static std::vector<Observer> list;
    return list;
}
} // namespace

ColorScheme::~ColorScheme() = default;

const ColorScheme& ColorScheme::current()
{
    if (auto& scheme = installed())
        return *scheme;
    static DesktopColorScheme desktop;
    return desktop;
}

void ColorScheme::setCurrent(std::shared_ptr<ColorScheme> scheme)
{
    installed() = std::move(scheme);
}

void ColorScheme::observeChanges(QObject* context, std::function<void()> observer)
{
    observers().push_back({ context, std::move(observer) });
}

void ColorScheme::notifyChanged()
{
    auto& list = observers();
    std::erase_if(list, [](const Observer& o) { return o.context.isNull(); });
    // A copy: an observer may add another.
    const auto current = list;
    // Tested again for each observer, since an earlier callback may have destroyed this one's
    // context.
    for (const auto& o : current)
        if (o.context)
            o.callback();
}

} // namespace quendle
