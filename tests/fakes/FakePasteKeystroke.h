#pragma once

#include "Platform/Keyboard/PasteKeystroke.h"

#include <QList>

namespace quendle::test {

// Records each paste instead of posting it; `posts` says whether posting works, `grabbed`
// whether another program holds the keyboard, `focused` the shortcut of the focused window.
class FakePasteKeystroke final : public PasteKeystroke {
public:
    bool posts = true;
    bool grabbed = false;
    Shortcut focused;
    QList<Duration> timeouts;
    QList<Shortcut> posted;
    int grabChecks = 0;
    // Runs at the moment of the paste, to look at the clipboard then.
    std::function<void()> onPost;

    bool keyboardIsGrabbed() override
    {
        ++grabChecks;
        return grabbed;
    }
    Shortcut shortcut(Duration accessibilityTimeout) override
    {
        timeouts.append(accessibilityTimeout);
        return focused;
    }
    bool post(const Shortcut& shortcut) override
    {
        if (!posts)
            return false;
        posted.append(shortcut);
        if (aboutToPost)
            aboutToPost({ { 37, true }, { 55, true }, { 55, false }, { 37, false } });
        if (onPost)
            onPost();
        return true;
    }
    qsizetype postCount() const { return posted.size(); }
};

} // namespace quendle::test
