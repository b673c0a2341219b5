#pragma once

#include <QSize>

namespace quendle::test {

// Gives the X screen of the test session another size for a scope, as xrandr does when a
// monitor is swapped or a laptop's lid closes: the root window and the screen's one output take
// the size at once, and the former size comes back at the end. Each change is over once the
// program's own screen has it. The X server must have been started at least as large (Xvfb
// resizes within the screen it was started with).
class ScopedScreenSize {
public:
    explicit ScopedScreenSize(const QSize& size);
    ~ScopedScreenSize();
    ScopedScreenSize(const ScopedScreenSize&) = delete;
    ScopedScreenSize& operator=(const ScopedScreenSize&) = delete;

    // False when the server refused the size or the program never heard of it.
    bool isApplied() const { return m_applied; }

private:
    struct Server;
    Server* m_server = nullptr;
    bool m_applied = false;
};

} // namespace quendle::test
