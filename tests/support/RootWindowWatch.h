#pragma once

#include "support/FinishTask.h"

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

namespace quendle::test {

// A connection of the test's own to the X server that sees what clients ask of the window
// manager (client messages sent to the root window) and how the top-level windows stand.
class RootWindowWatch {
public:
    RootWindowWatch();
    ~RootWindowWatch();
    RootWindowWatch(const RootWindowWatch&) = delete;
    RootWindowWatch& operator=(const RootWindowWatch&) = delete;

    bool isConnected() const;

    struct ClientMessage {
        xcb_window_t window = 0;
        quint32 data[5] {};
    };
    // The next client message of that type sent to the root window, waiting up to
    // `timeoutMs` while Qt's events go on being handled.
    std::optional<ClientMessage> awaitClientMessage(
        const char* type, int timeoutMs = generousDeadlineMs);

    // The children of the root window, bottom first.
    std::vector<xcb_window_t> stackingOrder();
    // Where the window stands among them (0 at the bottom), -1 when it is not one of them.
    long stackingPosition(xcb_window_t window);
    bool isViewable(xcb_window_t window);
    // The server's time of this moment.
    quint32 serverTime();

private:
    xcb_atom_t atom(const char* name);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_stampWindow = 0;
};

} // namespace quendle::test
