#pragma once

#include "Platform/Keyboard/PasteKeystroke.h"

#include <QList>

namespace quendle::test {

// Records each paste instead of posting it; `posts` says whether posting works.
class FakePasteKeystroke final : public PasteKeystroke {
public:
    bool posts = true;
    QList<Duration> timeouts;
    // Runs at the moment of the paste, to look at the clipboard then.
    std::function<void()> onPost;

    bool post(Duration accessibilityTimeout) override
    {
        timeouts.append(accessibilityTimeout);
        if (!posts)
            return false;
        if (aboutToPost)
            aboutToPost({ { 37, true }, { 55, true }, { 55, false }, { 37, false } });
        if (onPost)
            onPost();
        return true;
    }
    qsizetype postCount() const { return timeouts.size(); }
};

} // namespace quendle::test
