#pragma once

#include "Platform/Keyboard/SyntheticKey.h"
#include "Support/Clock.h"

#include <functional>
#include <vector>

namespace quendle {

// The desktop's paste shortcut, posted to the focused window as if the user had typed it.
class PasteKeystroke {
public:
    virtual ~PasteKeystroke();

    // True when the key events were posted; whether the target pasted is not known.
    // `accessibilityTimeout` bounds the question of what kind of field has the focus.
    virtual bool post(Duration accessibilityTimeout) = 0;

    // Called with the exact events just before they are posted, so that the keyboard watch can
    // tell them from the user's own.
    std::function<void(const std::vector<SyntheticKey>&)> aboutToPost;
};

} // namespace quendle
