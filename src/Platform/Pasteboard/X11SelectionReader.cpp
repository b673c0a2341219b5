/*
 * Performs one complete clipboard read over a short-lived X connection and hidden window. The
 * owner is first asked for TARGETS, its list of formats, and then for each remaining format in
 * turn. The answers share one window property, so a conversion is requested only after the one
 * before it has ended or been given up. Waiting goes through one event loop that watches a
 * deadline on the given Clock.
 */
#include "X11SelectionReader.h"

#include "Platform/X11/XcbConnection.h"

#include <QSet>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <vector>

namespace quendle {

namespace {

using EventPointer = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

const QSet<QByteArray>& skippedTargets()
{
    static const QSet<QByteArray> targets { "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS",
        "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY" };
    return targets;
}

// One read of the clipboard: a hidden window of our own that the owner writes each format to.
class SelectionSession {
public:
    SelectionSession(const XcbConnection& x, Clock& clock)
        : m_x(x)
        , m_clock(clock)
        , m_clipboard(x.atom("CLIPBOARD"))
        , m_property(x.atom("QUENDLE_SELECTION"))
        , m_incremental(x.atom("INCR"))
    {
        // Property changes must be selected before any conversion, since they announce the chunks
        // of an incremental transfer.
        m_window = x.createHiddenWindow(XCB_EVENT_MASK_PROPERTY_CHANGE);
        xcb_flush(x.get());
    }
    ~SelectionSession() { xcb_destroy_window(m_x.get(), m_window); }

    bool hasOwner() const
    {
        const auto cookie = xcb_get_selection_owner(m_x.get(), m_clipboard);
        // A failed request gives a null reply, which counts as no owner.
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
            xcb_get_selection_owner_reply(m_x.get(), cookie, nullptr), &std::free);
        return reply && reply->owner != XCB_NONE;
    }

    // The owner's data for `target`, or none when it refuses or misses the deadline.
    std::optional<QByteArray> convert(xcb_atom_t target, Duration deadline)
    {
        xcb_convert_selection(
            m_x.get(), m_window, m_clipboard, target, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_x.get());
        while (const auto event = nextEvent(deadline)) {
            // The top bit marks events sent by another client, as the owner's answer is: 0x9f
            // masked with 0x7f gives 0x1f, the code 31 of SelectionNotify.
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                continue;
            const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
            // A late answer to a format given up on earlier.
            if (notify->target != target)
                continue;
            // An answer naming no property is the owner's refusal.
            if (notify->property == XCB_NONE)
                return std::nullopt;
            const auto value = m_x.property(m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, true);
            if (!value)
                return std::nullopt;
            // With the type INCR the value only announces a transfer and is not the data. Taking
            // the property away in the read above tells the owner to send the first chunk.
            if (value->type == m_incremental)
                return receiveIncrementally(deadline);
            return value->data;
        }
        return std::nullopt;
    }

private:
    // Large data comes in chunks: each one written to the property, which we take away to ask
    // for the next, until an empty chunk.
    std::optional<QByteArray> receiveIncrementally(Duration deadline)
    {
        QByteArray data;
        while (const auto event = nextEvent(deadline)) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
            // Our own removal of the property raises this event too, with another state; only a
            // new value means there is a chunk to fetch.
            if (change->atom != m_property || change->state != XCB_PROPERTY_NEW_VALUE)
                continue;
            const auto chunk = m_x.property(m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, true);
            if (!chunk)
                return std::nullopt;
            if (chunk->data.isEmpty())
                return data;
            data += chunk->data;
        }
        // A transfer cut short gives none, not the chunks gathered so far, so truncated data is
        // not mistaken for a whole format.
        return std::nullopt;
    }

    EventPointer nextEvent(Duration deadline)
    {
        for (;;) {
            // The queue is looked at before the clock, so an event that has already arrived is
            // delivered even when the deadline has just passed.
            if (auto* event = xcb_poll_for_event(m_x.get()))
                return EventPointer(event, &std::free);
            const Duration remaining = deadline - m_clock.monotonicNow();
            if (xcb_connection_has_error(m_x.get()) || remaining <= Duration::zero())
                return EventPointer(nullptr, &std::free);
            // Rounding up keeps a short rest from becoming a zero timeout: 0.4 ms waits 1 ms,
            // where truncation would spin until the deadline.
            const auto milliseconds
                = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
            pollfd descriptor { xcb_get_file_descriptor(m_x.get()), POLLIN, 0 };
            ::poll(&descriptor, 1, int(milliseconds));
        }
    }

    // Must outlive the session, whose destructor still destroys the window through it.
    const XcbConnection& m_x;
    Clock& m_clock;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard;
    xcb_atom_t m_property;
    xcb_atom_t m_incremental;
};

std::vector<xcb_atom_t> atomsIn(const QByteArray& data)
{
    // The division drops a trailing fragment: 10 bytes hold two 4-byte atoms and the last 2 bytes
    // are ignored. Empty data gives no atoms.
    std::vector<xcb_atom_t> atoms(size_t(data.size()) / sizeof(xcb_atom_t));
    std::memcpy(atoms.data(), data.constData(), atoms.size() * sizeof(xcb_atom_t));
    std::vector<xcb_atom_t> unique;
    for (const xcb_atom_t atom : atoms) {
        // The first occurrence keeps its place, so the owner's order survives and no format is
        // fetched twice.
        if (atom != XCB_NONE && std::find(unique.begin(), unique.end(), atom) == unique.end())
            unique.push_back(atom);
    }
    return unique;
}

} // namespace

X11SelectionReader::X11SelectionReader(Clock& clock, Duration perFormat, Duration total)
    : m_clock(&clock)
    , m_perFormat(perFormat)
    , m_total(total)
{
}

std::optional<PasteboardItem> X11SelectionReader::readClipboard() const
{
    const XcbConnection x;
    if (!x.isValid())
        return std::nullopt;
    SelectionSession session(x, *m_clock);
    if (!session.hasOwner())
        return std::nullopt;
    // Fixed before TARGETS is requested, so that request uses up part of the total as well.
    const Duration end = m_clock->monotonicNow() + m_total;
    // Worked out anew for each request. With 500 ms per format and 2 s in total, a request made
    // after 1.8 s gets only the remaining 200 ms.
    const auto deadline = [&] { return std::min(end, m_clock->monotonicNow() + m_perFormat); };
    PasteboardItem item;
    const auto targets = session.convert(x.atom("TARGETS"), deadline());
    // When TARGETS is refused or late the loop has nothing to visit, and the item is returned
    // without representations.
    for (const xcb_atom_t target : atomsIn(targets.value_or(QByteArray()))) {
        // Running out of time keeps the formats read so far.
        if (m_clock->monotonicNow() >= end)
            break;
        const QByteArray name = x.atomName(target);
        if (name.isEmpty() || skippedTargets().contains(name))
            continue;
        // A format that is refused or times out is left out by itself; the loop goes on with the
        // next.
        if (const auto data = session.convert(target, deadline()))
            item.representations.append({ QString::fromLatin1(name), *data });
    }
    return item;
}

} // namespace quendle
