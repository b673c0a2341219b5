#pragma once

#include <QPointer>
#include <functional>
#include <memory>

namespace quendle {

// Whether the desktop wants dark colours. Asked every time a colour is read, so it must answer
// quickly; implementations cache what is slow to learn.
class ColorScheme {
public:
    virtual ~ColorScheme();
    virtual bool isDark() const = 0;

    // The scheme the program draws with: the desktop's, unless a test installed another.
    static const ColorScheme& current();
    // Null puts the desktop's scheme back.
    static void setCurrent(std::shared_ptr<ColorScheme> scheme);

    // Calls `observer` after every change of the scheme, as long as `context` exists. For what
    // draws once and keeps the drawing (the tray icon); everything else reads at drawing time.
    static void observeChanges(QObject* context, std::function<void()> observer);

protected:
    // Implementations call it when their answer changed.
    static void notifyChanged();
};

} // namespace quendle
