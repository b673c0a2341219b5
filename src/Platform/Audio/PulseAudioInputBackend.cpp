/*
 * Finds a microphone through the sound server and records from it, with two threads sharing the
 * state under the loop's lock. The main thread asks a question or opens a stream, then sleeps in
 * waitForServer() until a callback on the loop thread signals it or the time is up. The connection
 * is made at the first question and renewed when it is no longer ready. Captured bytes flow from
 * readAvailable() into m_pending and leave it for the tap in blocks of fixed size. Server events
 * start a fresh query, and only a changed result is announced.
 */
#include "PulseAudioInputBackend.h"

#include <QMetaObject>
#include <cstring>
#include <memory>
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

namespace quendle {

namespace {

using SampleFormat = AudioFormat::SampleFormat;

// The longest the main thread waits for one answer of the sound server: a server that stopped
// answering must not freeze the program on the hotkey press.
constexpr pa_usec_t answerTimeout = 2 * PA_USEC_PER_SEC;

// Only the variants in the machine's own byte order are matched; others, such as 24-bit samples,
// become unknown.
SampleFormat sampleFormatOf(pa_sample_format_t format)
{
    switch (format) {
    case PA_SAMPLE_U8:
        return SampleFormat::uint8;
    case PA_SAMPLE_S16NE:
        return SampleFormat::int16;
    case PA_SAMPLE_S32NE:
        return SampleFormat::int32;
    case PA_SAMPLE_FLOAT32NE:
        return SampleFormat::float32;
    default:
        return SampleFormat::unknown;
    }
}

pa_sample_format_t pulseFormatOf(SampleFormat format)
{
    switch (format) {
    case SampleFormat::uint8:
        return PA_SAMPLE_U8;
    case SampleFormat::int16:
        return PA_SAMPLE_S16NE;
    case SampleFormat::int32:
        return PA_SAMPLE_S32NE;
    case SampleFormat::float32:
        return PA_SAMPLE_FLOAT32NE;
    case SampleFormat::unknown:
        break;
    }
    return PA_SAMPLE_INVALID;
}

// Locks the loop for a scope; the loop's thread calls every callback with it held.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop)
        : m_loop(loop)
    {
        pa_threaded_mainloop_lock(m_loop);
    }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    // A copy would unlock the loop a second time.
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

using Source = PulseAudioInputBackend::Source;

// One look at the server: its default source, then every source.
struct SourceQuery {
    QString defaultName;
    std::vector<Source> sources;
    // Called once, by finish(), which then deletes the query; until then the heap object is passed
    // from callback to callback through their data pointer.
    std::function<void(const SourceQuery&)> done;
};

void finish(SourceQuery* query)
{
    query->done(*query);
    delete query;
}

// An operation the server could not start ends the query with what it has.
void awaitOrFinish(pa_operation* operation, SourceQuery* query)
{
    if (operation)
        pa_operation_unref(operation);
    else
        finish(query);
}

void onSourceInfo(pa_context*, const pa_source_info* info, int last, void* data)
{
    auto* query = static_cast<SourceQuery*>(data);
    // A positive value marks the end of the list and a negative one an error. Either is the last
    // call for this query, so it is finished here, with the sources gathered so far.
    if (last != 0) {
        finish(query);
        return;
    }
    const QString name = QString::fromUtf8(info->name);
    // The property may be absent; fromUtf8() turns the null pointer into an empty string, which
    // isMonitor() does not match.
    const QString deviceClass
        = QString::fromUtf8(pa_proplist_gets(info->proplist, PA_PROP_DEVICE_CLASS));
    const AudioFormat format { sampleFormatOf(info->sample_spec.format),
        static_cast<double>(info->sample_spec.rate), info->sample_spec.channels };
    query->sources.push_back({ { name, format },
        PulseAudioInputBackend::isMonitor(
            name, deviceClass, info->monitor_of_sink != PA_INVALID_INDEX) });
}

void onServerInfo(pa_context* context, const pa_server_info* info, void* data)
{
    auto* query = static_cast<SourceQuery*>(data);
    // Without a default name the sources are still listed, so that chooseInput() can fall back to
    // the first microphone.
    if (info && info->default_source_name)
        query->defaultName = QString::fromUtf8(info->default_source_name);
    awaitOrFinish(pa_context_get_source_info_list(context, onSourceInfo, query), query);
}

} // namespace

PulseAudioInputBackend::PulseAudioInputBackend()
    : m_loop(pa_threaded_mainloop_new())
{
    pa_threaded_mainloop_set_name(m_loop, "quendle-audio");
    // Only the thread starts here; connecting is left to connectIfNeeded() at the first question.
    pa_threaded_mainloop_start(m_loop);
}

PulseAudioInputBackend::~PulseAudioInputBackend()
{
    // The order matters: the stream goes before its context, and the context before the loop it
    // runs on. The inner scope gives the lock back before the loop is stopped, because stopping
    // waits for the loop thread, which needs that lock to finish.
    stopCapture();
    {
        const LoopLock lock(m_loop);
        dropContext();
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

bool PulseAudioInputBackend::isMonitor(
    const QString& name, const QString& deviceClass, bool monitorsASink)
{
    // One sign is enough, so a source named "x.monitor" counts even when the server names no sink
    // for it.
    return monitorsASink || name.endsWith(QLatin1String(".monitor"))
        || deviceClass == QLatin1String("monitor");
}

bool PulseAudioInputBackend::hasDefaultInputDevice()
{
    return defaultInput().has_value();
}

AudioFormat PulseAudioInputBackend::inputFormat()
{
    const std::optional<Input> input = defaultInput();
    return input ? input->format : AudioFormat {};
}

std::optional<PulseAudioInputBackend::Input> PulseAudioInputBackend::chooseInput(
    const QString& defaultName, const std::vector<Source>& sources)
{
    const Source* chosen = nullptr;
    // With a monitor A and microphones B and C in this order, default C gives C, while default A
    // gives B, the first microphone. With monitors alone the result is empty.
    for (const Source& source : sources) {
        if (source.monitor)
            continue;
        if (source.input.name == defaultName)
            return source.input;
        if (!chosen)
            chosen = &source;
    }
    return chosen ? std::optional(chosen->input) : std::nullopt;
}

// Main thread: asks the server and waits for its answer.
std::optional<PulseAudioInputBackend::Input> PulseAudioInputBackend::defaultInput()
{
    const LoopLock lock(m_loop);
    m_failureToAnswer.reset();
    if (!connectIfNeeded())
        return std::nullopt;
    struct Answer {
        bool finished = false;
        std::optional<Input> input;
    };
    // Shared with the callback, so the answer outlives this call if the wait is given up while the
    // query is still open.
    auto answer = std::make_shared<Answer>();
    startQuery([this, answer](const std::optional<Input>& input) {
        answer->input = input;
        answer->finished = true;
        // Remembered as known to the caller, so that refreshAfterEvent() announces only what
        // differs from it.
        m_lastSeen = input;
        // Harmless if the query ended at once on this thread: waitForServer() tests the condition
        // before it sleeps.
        pa_threaded_mainloop_signal(m_loop, 0);
    });
    if (!waitForServer([&] {
            // A broken connection ends the wait as well; the answer is then empty, but
            // m_failureToAnswer stays unset.
            return answer->finished || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context));
        }))
        return std::nullopt;
    return answer->input;
}

bool PulseAudioInputBackend::connectIfNeeded()
{
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;
    // A context that failed or was closed cannot be connected again, so a new one takes its place.
    dropContext();
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Quendle");
    pa_context_set_state_callback(
        m_context,
        [](pa_context*, void* self) {
            pa_threaded_mainloop_signal(static_cast<PulseAudioInputBackend*>(self)->m_loop, 0);
        },
        this);
    // NOAUTOSPAWN keeps the library from starting a sound server of its own when none is running.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    const auto settled = [this] {
        const pa_context_state_t state = pa_context_get_state(m_context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    // On a timeout waitForServer() has already set m_context to null, so its state may be read
    // only after the wait succeeded.
    if (!waitForServer(settled) || pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return false;
    pa_context_set_subscribe_callback(
        m_context,
        [](pa_context*, pa_subscription_event_type_t, uint32_t, void* self) {
            static_cast<PulseAudioInputBackend*>(self)->refreshAfterEvent();
        },
        this);
    const auto mask = static_cast<pa_subscription_mask_t>(
        PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
    if (pa_operation* operation = pa_context_subscribe(m_context, mask, nullptr, nullptr))
        pa_operation_unref(operation);
    return true;
}

// With the loop's lock held, on the main thread: waits until `answered()` holds, or for at most
// answerTimeout. A server that did not answer in time is given up: the context goes (a later
// question connects anew) and failureToAnswer() says so.
bool PulseAudioInputBackend::waitForServer(const std::function<bool()>& answered)
{
    // Fixed before the first sleep, so wake-ups for other reasons do not extend it. The limit
    // holds for each wait: a startCapture() that connects, asks and opens a stream waits up to
    // three times, about six seconds at worst.
    const pa_usec_t deadline = pa_rtclock_now() + answerTimeout;
    // The loop's wait has no time limit of its own; this timer signals it at the deadline so that
    // the loop below can look at the clock.
    pa_time_event* alarm = pa_context_rttime_new(
        m_context, deadline,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
        },
        m_loop);
    while (!answered() && pa_rtclock_now() < deadline)
        pa_threaded_mainloop_wait(m_loop);
    if (alarm)
        pa_threaded_mainloop_get_api(m_loop)->time_free(alarm);
    // The loop above ends on an answer or on the deadline; this tells the two apart.
    if (answered())
        return true;
    m_failureToAnswer = QStringLiteral("the sound server did not answer");
    // Read before the stream is dropped. Only a running capture is announced as broken off; one
    // still starting is reported by startCapture()'s result.
    const bool wasCapturing = m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY;
    dropStream();
    dropContext();
    if (wasCapturing)
        announceChange();
    return false;
}

// With the loop's lock held.
void PulseAudioInputBackend::dropContext()
{
    if (!m_context)
        return;
    // Disconnecting changes the context's state, so the callbacks go first and are not called for
    // a deliberate end.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

// With the loop's lock held; `done` runs on the loop thread.
void PulseAudioInputBackend::startQuery(QueryDone done)
{
    auto* query = new SourceQuery { {}, {}, [done = std::move(done)](const SourceQuery& answer) {
                                       done(chooseInput(answer.defaultName, answer.sources));
                                   } };
    awaitOrFinish(pa_context_get_server_info(m_context, onServerInfo, query), query);
}

void PulseAudioInputBackend::refreshAfterEvent()
{
    // This runs on the loop thread, which must not wait for itself, so the result arrives in a
    // callback. Events also come for sources that are not in use; those leave the chosen input
    // equal to m_lastSeen and are not passed on.
    startQuery([this](const std::optional<Input>& input) {
        if (input == m_lastSeen)
            return;
        m_lastSeen = input;
        announceChange();
    });
}

// From the loop thread to the main thread, where the backend lives.
void PulseAudioInputBackend::announceChange()
{
    // Queued even when called on the main thread, as from waitForServer(), so that receivers do
    // not run inside that call with the lock held. Calls still queued are discarded when the
    // backend is destroyed.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT configurationChanged(); }, Qt::QueuedConnection);
}

std::optional<QString> PulseAudioInputBackend::startCapture(
    const AudioFormat& format, int framesPerBlock, Tap tap)
{
    // The members hold a single capture, so an earlier one ends first.
    stopCapture();
    const std::optional<Input> input = defaultInput();
    const LoopLock lock(m_loop);
    // Tested before the input, which is empty after a timeout too, so that a hanging server is not
    // reported as a missing microphone.
    if (m_failureToAnswer)
        return m_failureToAnswer;
    if (!input || !m_context)
        return QStringLiteral("no audio input is available");
    const pa_sample_spec spec { pulseFormatOf(format.sampleFormat),
        static_cast<uint32_t>(format.sampleRate), static_cast<uint8_t>(format.channelCount) };
    // Also refuses an unknown sample format, which pulseFormatOf() turned into PA_SAMPLE_INVALID.
    if (!pa_sample_spec_valid(&spec))
        return QStringLiteral("the audio format cannot be captured");
    m_stream = pa_stream_new(m_context, "Dictation", &spec, nullptr);
    if (!m_stream)
        return QString::fromUtf8(pa_strerror(pa_context_errno(m_context)));
    // The tap and block size must be in place before the stream connects: waiting for it releases
    // the lock, and the first bytes may arrive then.
    m_tap = std::move(tap);
    m_captureFormat = format;
    // For example, 512 frames of two int16 channels make 512 × 4 = 2048 bytes.
    m_blockBytes = static_cast<std::size_t>(framesPerBlock)
        * static_cast<std::size_t>(format.bytesPerFrame());
    m_pending.clear();
    pa_stream_set_state_callback(
        m_stream,
        [](pa_stream* stream, void* self) {
            auto* backend = static_cast<PulseAudioInputBackend*>(self);
            pa_threaded_mainloop_signal(backend->m_loop, 0);
            if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
                backend->announceChange();
        },
        this);
    pa_stream_set_read_callback(
        m_stream,
        [](pa_stream*, std::size_t, void* self) {
            static_cast<PulseAudioInputBackend*>(self)->readAvailable();
        },
        this);
    pa_buffer_attr attributes;
    // Sets each field to the largest 32-bit value, which libpulse takes as a request for its
    // default; only the fragment size is then chosen, to get pieces of about one block.
    std::memset(&attributes, 0xff, sizeof attributes);
    attributes.fragsize = static_cast<uint32_t>(m_blockBytes);
    const auto flags
        = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    // The source is named explicitly, because a null device would mean the server's default, which
    // chooseInput() may have passed over as a monitor.
    const QByteArray device = input->name.toUtf8();
    if (pa_stream_connect_record(m_stream, device.constData(), &attributes, flags) < 0) {
        const QString failure = QString::fromUtf8(pa_strerror(pa_context_errno(m_context)));
        dropStream();
        return failure;
    }
    return waitUntilStreamReady();
}

// With the loop's lock held.
std::optional<QString> PulseAudioInputBackend::waitUntilStreamReady()
{
    const auto settled = [this] {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    };
    // After a timeout the stream is already dropped and m_stream is null, so nothing below may
    // touch it.
    if (!waitForServer(settled))
        return m_failureToAnswer;
    if (pa_stream_get_state(m_stream) == PA_STREAM_READY)
        return std::nullopt;
    const QString failure = QString::fromUtf8(pa_strerror(pa_context_errno(m_context)));
    dropStream();
    return failure;
}

void PulseAudioInputBackend::stopCapture()
{
    const LoopLock lock(m_loop);
    dropStream();
}

// With the loop's lock held, so no block is being handed over while the stream goes.
void PulseAudioInputBackend::dropStream()
{
    if (m_stream) {
        // Removed before the disconnect, whose state change would otherwise reach the callbacks.
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    m_tap = nullptr;
    // A remainder shorter than a block is discarded, not delivered.
    m_pending.clear();
}

// Loop thread.
void PulseAudioInputBackend::readAvailable()
{
    while (m_stream && pa_stream_readable_size(m_stream) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        // An empty buffer has no fragment to drop, so this leaves before pa_stream_drop().
        if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0)
            return;
        // A hole in the stream (no data, only a length) has nothing to keep.
        if (data) {
            const auto* first = static_cast<const std::byte*>(data);
            m_pending.insert(m_pending.end(), first, first + bytes);
        }
        // Comes after the copy, since the peeked data is valid only until the drop. A hole must be
        // dropped too, or the next peek would return it again.
        pa_stream_drop(m_stream);
        deliverWholeBlocks();
    }
}

void PulseAudioInputBackend::deliverWholeBlocks()
{
    std::size_t offset = 0;
    // With blocks of 2048 bytes and 5000 pending, two are delivered and 904 bytes stay for the
    // next round. A block size of 0 would never end the loop, hence the test.
    while (m_tap && m_blockBytes > 0 && m_pending.size() - offset >= m_blockBytes) {
        m_tap({ m_captureFormat,
            std::span<const std::byte>(m_pending).subspan(offset, m_blockBytes) });
        offset += m_blockBytes;
    }
    // Erased only after the loop, because the spans given to the tap point into m_pending.
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace quendle
