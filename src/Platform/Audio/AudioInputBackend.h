#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFormat.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quendle {

// The desktop's audio input as the recorder needs it: is there a microphone, what does it
// deliver, and a capture from it on a thread of the backend's own. A monitor of an output (what
// the speakers play) is never a microphone. Called from the main thread.
class AudioInputBackend : public QObject {
    Q_OBJECT
public:
    // Runs on the capture's thread for every block; must not block on the main thread.
    using Tap = std::function<void(const AudioBuffer&)>;

    ~AudioInputBackend() override;

    virtual bool hasDefaultInputDevice() = 0;
    // The native format of the default input; no channels and rate 0 when there is none.
    virtual AudioFormat inputFormat() = 0;
    // Starts capturing the default input in `format`, handing `tap` blocks of `framesPerBlock`
    // frames. Gives the platform's description of the failure, and then keeps nothing of the
    // capture.
    virtual std::optional<QString> startCapture(
        const AudioFormat& format, int framesPerBlock, Tap tap)
        = 0;
    // Ends the capture; when it returns, the tap's last call has returned and no other follows.
    virtual void stopCapture() = 0;
    virtual bool isCapturing() const = 0;
    // Why the last of the calls above found nothing or failed when the audio system did not
    // answer it in time (a sound server that hangs): each call waits a bounded time. Nothing
    // when it answered, or when there is no audio system at all.
    virtual std::optional<QString> failureToAnswer() const { return std::nullopt; }

    // The desktop's own backend (PulseAudio, or PipeWire through its PulseAudio service).
    static std::shared_ptr<AudioInputBackend> makeDefault();

Q_SIGNALS:
    // The default input changed or came or went, its format changed, or the running capture
    // broke off. Emitted on the main thread.
    void configurationChanged();
};

} // namespace quendle
