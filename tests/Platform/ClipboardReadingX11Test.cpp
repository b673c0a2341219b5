#include "Platform/Pasteboard/X11Pasteboard.h"
#include "Platform/X11/XcbConnection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <gmock/gmock.h>
#include <mutex>
#include <poll.h>
#include <qcoro/qcorotask.h>
#include <thread>

using namespace quendle;

namespace {

PasteboardCopy readNow(X11Pasteboard& pasteboard)
{
    PasteboardCopy copy;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        const auto read = co_await pasteboard.copy();
        copy = read;
    }());
    return copy;
}

// A program that took the clipboard and then stopped answering: it owns the selection on a
// connection whose events nobody reads.
class SilentOwner {
public:
    SilentOwner()
    {
        const xcb_window_t window = m_x.createHiddenWindow();
        xcb_set_selection_owner(m_x.get(), window, m_x.atom("CLIPBOARD"), XCB_CURRENT_TIME);
        // xcb buffers requests, so the claim is synchronized before the test starts reading.
        m_x.sync();
    }

private:
    // Kept open on purpose: the X server takes the selection away once the owner's connection
    // closes.
    XcbConnection m_x;
};

// An owner on a thread of its own that offers TARGETS, UTF8_STRING, a format it never answers
// and DELETE, and remembers every format it was asked for.
class ScriptedOwner {
public:
    ScriptedOwner()
    {
        m_window = m_x.createHiddenWindow();
        m_targets = { m_x.atom("TARGETS"), m_x.atom("UTF8_STRING"), m_x.atom("application/x-stuck"),
            m_x.atom("DELETE") };
        xcb_set_selection_owner(m_x.get(), m_window, m_x.atom("CLIPBOARD"), XCB_CURRENT_TIME);
        m_x.sync();
        // Started last, because serve() uses the connection, window and targets set up above.
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedOwner()
    {
        // The loop looks at the flag at least every 20 milliseconds when idle, so the join is
        // short. It has to come before the members go, since the thread uses them.
        m_stop = true;
        m_thread.join();
    }

    // Returns a copy made under the lock, because the owner's thread may be appending.
    QList<QByteArray> asked() const
    {
        const std::lock_guard lock(m_mutex);
        return m_asked;
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd descriptor { xcb_get_file_descriptor(m_x.get()), POLLIN, 0 };
            ::poll(&descriptor, 1, 20);
            // Empties xcb's own queue: events it has already read from the socket would not wake
            // poll() again.
            while (auto* event = xcb_poll_for_event(m_x.get())) {
                // The top bit marks events sent by another client, so it is masked off before the
                // type is compared.
                if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                    answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
                std::free(event);
            }
        }
    }

    void answer(const xcb_selection_request_event_t& request)
    {
        const QByteArray name = m_x.atomName(request.target);
        {
            const std::lock_guard lock(m_mutex);
            m_asked.append(name);
        }
        // The request is already recorded but gets no notification, so the reader has to give this
        // format up by itself.
        if (name == "application/x-stuck")
            return;
        if (name == "TARGETS") {
            // The length counts 32-bit atoms here, four of them, and not bytes.
            xcb_change_property(m_x.get(), XCB_PROP_MODE_REPLACE, request.requestor,
                request.property, XCB_ATOM_ATOM, 32, uint32_t(m_targets.size()), m_targets.data());
        } else {
            // Five bytes are "typed" without its terminating zero.
            xcb_change_property(m_x.get(), XCB_PROP_MODE_REPLACE, request.requestor,
                request.property, request.target, 8, 5, "typed");
        }
        // Echoes the fields of the request so the requestor can match the answer; the property
        // names where the data was put.
        xcb_selection_notify_event_t notify {};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = request.property;
        // With an empty event mask the event goes to the client that created the requestor's
        // window.
        xcb_send_event(m_x.get(), 0, request.requestor, 0, reinterpret_cast<const char*>(&notify));
        xcb_flush(m_x.get());
    }

    XcbConnection m_x;
    xcb_window_t m_window = XCB_NONE;
    std::vector<xcb_atom_t> m_targets;
    std::atomic<bool> m_stop { false };
    mutable std::mutex m_mutex;
    QList<QByteArray> m_asked;
    std::thread m_thread;
};

TEST(ClipboardReadingX11Test, AFormatThatIsNeverAnsweredCostsOnlyItselfAndDeleteIsNeverAsked)
{
    X11Pasteboard pasteboard;
    ScriptedOwner owner;

    const auto copy = readNow(pasteboard);

    ASSERT_EQ(copy.items.size(), 1);
    const QList<std::pair<QString, QByteArray>> expected { { QStringLiteral("UTF8_STRING"),
        QByteArray("typed") } };
    EXPECT_EQ(copy.items.first().representations, expected);
    EXPECT_FALSE(copy.isWhole) << "the format that was never given is missing from the copy";
    EXPECT_EQ(
        owner.asked(), (QList<QByteArray> { "TARGETS", "UTF8_STRING", "application/x-stuck" }))
        << "asking for DELETE would delete the user's text in the owner";
}

TEST(ClipboardReadingX11Test, AnOwnerThatDoesNotAnswerIsGivenUpWhileTheLoopRuns)
{
    X11Pasteboard pasteboard;
    SilentOwner owner;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);

    const auto copy = readNow(pasteboard);

    ASSERT_EQ(copy.items.size(), 1) << "an owner, but nothing it would give";
    EXPECT_TRUE(copy.items.first().representations.isEmpty());
    EXPECT_FALSE(copy.isWhole);
    EXPECT_GT(ticks, 0) << "the event loop kept running while the owner was waited for";
}

TEST(ClipboardReadingX11Test, ReadsEveryFormatOfOurOwnClipboardButNoMetaTargets)
{
    X11Pasteboard pasteboard;
    auto* data = new QMimeData;
    data->setText(QStringLiteral("ours"));
    data->setData(QStringLiteral("application/x-ours"), QByteArray("\0\1\2", 3));
    QGuiApplication::clipboard()->setMimeData(data);

    QStringList types;
    const auto copy = readNow(pasteboard);
    EXPECT_TRUE(copy.isWhole);
    for (const auto& [type, bytes] : copy.items.value(0).representations)
        types.append(type);

    EXPECT_THAT(types,
        testing::IsSupersetOf({ QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain"),
            QStringLiteral("application/x-ours") }));
    for (const char* meta : { "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS" })
        EXPECT_FALSE(types.contains(QLatin1String(meta))) << meta;
}

TEST(ClipboardReadingX11Test, AClearedClipboardHasNoItems)
{
    X11Pasteboard pasteboard;
    QGuiApplication::clipboard()->setText(QStringLiteral("ours"));
    pasteboard.clearContents();
    EXPECT_EQ(readNow(pasteboard), (PasteboardCopy { {}, true }));
}

} // namespace
