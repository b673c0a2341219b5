#pragma once

#include "Platform/Audio/AudioInputBackend.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace quendle {

// Audio input through libpulse, which PulseAudio and PipeWire's PulseAudio service both
// answer. Its own main-loop thread is the capture thread: blocks are handed to the tap there,
// with the loop's lock held, so taking that lock is what waits for a block in flight. The
// stream may not be moved to another source: when its microphone goes, the capture breaks off
// instead of silently recording whatever PulseAudio falls back to, which may be a monitor.
class PulseAudioInputBackend final : public AudioInputBackend {
public:
    PulseAudioInputBackend();
    ~PulseAudioInputBackend() override;

    bool hasDefaultInputDevice() override;
    AudioFormat inputFormat() override;
    std::optional<QString> startCapture(
        const AudioFormat& format, int framesPerBlock, Tap tap) override;
    void stopCapture() override;
    bool isCapturing() const override { return m_stream != nullptr; }
    std::optional<QString> failureToAnswer() const override { return m_failureToAnswer; }

    struct Input {
        QString name;
        AudioFormat format;
        bool operator==(const Input&) const = default;
    };
    struct Source {
        Input input;
        bool monitor = false;
    };

    // A source that carries what a sink plays rather than a microphone.
    static bool isMonitor(const QString& name, const QString& deviceClass, bool monitorsASink);
    // The server's default source when it is a microphone, else its first microphone.
    static std::optional<Input> chooseInput(
        const QString& defaultName, const std::vector<Source>& sources);

private:
    using QueryDone = std::function<void(const std::optional<Input>&)>;

    std::optional<Input> defaultInput();
    bool connectIfNeeded();
    void dropContext();
    void startQuery(QueryDone done);
    void refreshAfterEvent();
    void announceChange();
    void readAvailable();
    void deliverWholeBlocks();
    bool waitForServer(const std::function<bool()>& answered);
    std::optional<QString> waitUntilStreamReady();
    void dropStream();

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    // Main thread only.
    std::optional<QString> m_failureToAnswer;
    // The rest belongs to the loop thread, or to whoever holds the loop's lock.
    Tap m_tap;
    AudioFormat m_captureFormat;
    std::size_t m_blockBytes = 0;
    std::vector<std::byte> m_pending;
    std::optional<Input> m_lastSeen;
};

} // namespace quendle
