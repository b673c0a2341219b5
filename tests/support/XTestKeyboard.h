#pragma once

#include <vector>

typedef struct _XDisplay Display;

namespace quendle::test {

// Another X client of the test: it types keys with XTest, grabs keys and kills clients.
class XTestKeyboard {
public:
    XTestKeyboard();
    ~XTestKeyboard();
    XTestKeyboard(const XTestKeyboard&) = delete;
    XTestKeyboard& operator=(const XTestKeyboard&) = delete;

    bool isConnected() const { return m_display != nullptr; }
    void press(unsigned keyCode);
    void release(unsigned keyCode);
    void tap(unsigned keyCode);
    struct Stroke {
        unsigned keyCode;
        bool down;
    };
    // Presses and lets go in this order, as a person's fingers do.
    void play(const std::vector<Stroke>& strokes);
    // Holds a passive grab on the key in every modifier state, as a program with a global
    // shortcut does.
    void grabKey(unsigned keyCode);
    void ungrabKey(unsigned keyCode);
    // Takes Caps Lock off, whichever key locked it.
    void unlockCapsLock();
    // Ends the connection of the client that owns this resource.
    void killClient(unsigned long resource);
    // While the server is grabbed it serves this client alone: no other client's request, a new
    // connection's included, is answered.
    void grabServer();
    void ungrabServer();
    // Takes the whole keyboard for the window, as an open menu does; false when another client
    // holds it.
    bool grabKeyboard(unsigned long window);
    void ungrabKeyboard();

private:
    void send(unsigned keyCode, bool down);
    Display* m_display;
};

} // namespace quendle::test
