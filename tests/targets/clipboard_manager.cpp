// A desktop's clipboard manager as ICCCM and freedesktop.org describe it: it owns the selection
// CLIPBOARD_MANAGER and prints "managing"; when a program that is about to end asks it to
// SAVE_TARGETS, it copies every format of the clipboard from that program, answers, prints
// "saved N" and from then on owns the clipboard itself and serves what it saved. Runs until
// killed.
#include "Platform/Pasteboard/X11SelectionReader.h"
#include "Platform/X11/XcbConnection.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

using namespace quendle;

namespace {

using EventPointer = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

class Manager {
public:
    Manager()
        : m_window(m_x.createHiddenWindow())
        , m_manager(m_x.atom("CLIPBOARD_MANAGER"))
        , m_clipboard(m_x.atom("CLIPBOARD"))
        , m_saveTargets(m_x.atom("SAVE_TARGETS"))
        , m_targets(m_x.atom("TARGETS"))
    {
        xcb_set_selection_owner(m_x.get(), m_window, m_manager, XCB_CURRENT_TIME);
        m_x.sync();
    }

    bool owns() const
    {
        const auto cookie = xcb_get_selection_owner(m_x.get(), m_manager);
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
            xcb_get_selection_owner_reply(m_x.get(), cookie, nullptr), &std::free);
        return reply && reply->owner == m_window;
    }

    void run()
    {
        for (;;) {
            EventPointer event(xcb_wait_for_event(m_x.get()), &std::free);
            if (!event)
                return;
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
        }
    }

private:
    void answer(const xcb_selection_request_event_t& request)
    {
        xcb_atom_t property = XCB_NONE;
        if (request.selection == m_manager && request.target == m_saveTargets) {
            save();
            property = request.property;
        } else if (request.target == m_targets) {
            std::vector<xcb_atom_t> offered { m_targets };
            if (request.selection == m_manager)
                offered.push_back(m_saveTargets);
            for (const auto& [target, data] : m_data)
                offered.push_back(target);
            xcb_change_property(m_x.get(), XCB_PROP_MODE_REPLACE, request.requestor,
                request.property, XCB_ATOM_ATOM, 32, uint32_t(offered.size()), offered.data());
            property = request.property;
        } else if (request.selection == m_clipboard && m_data.count(request.target)) {
            const QByteArray& data = m_data.at(request.target);
            xcb_change_property(m_x.get(), XCB_PROP_MODE_REPLACE, request.requestor,
                request.property, request.target, 8, uint32_t(data.size()), data.constData());
            property = request.property;
        }
        xcb_selection_notify_event_t notify {};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(m_x.get(), 0, request.requestor, 0, reinterpret_cast<const char*>(&notify));
        xcb_flush(m_x.get());
    }

    // Every format of the clipboard, read from the ending program with the reader the program
    // itself uses; it answers from its event loop while it waits for this answer.
    void save()
    {
        const X11SelectionReader reader(
            "CLIPBOARD", Clock::system(), std::chrono::seconds(5), std::chrono::seconds(10));
        m_data.clear();
        for (const PasteboardItem& item : reader.read().items) {
            for (const auto& [type, bytes] : item.representations)
                m_data[m_x.atom(type.toLatin1().constData())] = bytes;
        }
        xcb_set_selection_owner(m_x.get(), m_window, m_clipboard, XCB_CURRENT_TIME);
        m_x.sync();
        say("saved " + QByteArray::number(qulonglong(m_data.size())));
    }

    XcbConnection m_x;
    xcb_window_t m_window;
    xcb_atom_t m_manager;
    xcb_atom_t m_clipboard;
    xcb_atom_t m_saveTargets;
    xcb_atom_t m_targets;
    std::map<xcb_atom_t, QByteArray> m_data;
};

} // namespace

int main()
{
    Manager manager;
    if (!manager.owns())
        return 1;
    say("managing");
    manager.run();
    return 0;
}
