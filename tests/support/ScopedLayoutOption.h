#pragma once

#include <QString>

namespace quendle::test {

class XTestKeyboard;

// An option of the test server's keyboard layout (setxkbmap's, such as "ctrl:nocaps"), set for
// a while; none is the server's own layout. It holds only as long as some client stays
// connected, as the keyboard's own connection does. Caps Lock is left unlocked after.
class ScopedLayoutOption {
public:
    ScopedLayoutOption(const QString& option, XTestKeyboard& keyboard);
    ~ScopedLayoutOption();
    ScopedLayoutOption(const ScopedLayoutOption&) = delete;
    ScopedLayoutOption& operator=(const ScopedLayoutOption&) = delete;

    bool isSet() const { return m_set; }

private:
    XTestKeyboard& m_keyboard;
    bool m_set = false;
};

} // namespace quendle::test
