#pragma once

#include "Audio/AudioError.h"
#include "Audio/CaptureSink.h"
#include "Audio/Recording.h"
#include "Platform/Audio/AudioInputBackend.h"
#include "Support/Clock.h"
#include "Support/RawValue.h"
#include "Support/TaskHandle.h"

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace quendle {

// Records one utterance at a time from the default microphone as 16 kHz mono float. Publishes
// level, elapsed time and silence every 40 ms, stops itself at 600 seconds or, hands-free,
// after 120 seconds of silence once speech was heard, and rebuilds the capture when the audio
// configuration changes mid-recording, keeping every sample. Main thread only.
class AudioRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(float level READ level NOTIFY levelChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double silence READ silence NOTIFY silenceChanged)
public:
    class State {
    public:
        enum Value { idle, recording };
        QUENDLE_NAMED_ENUM(State, { idle, u"idle" }, { recording, u"recording" })
    };

    class Mode {
    public:
        // pushToTalk: the key is held, no silence stop. toggle: hands-free, silence stop armed.
        enum Value { pushToTalk, toggle };
        QUENDLE_NAMED_ENUM(Mode, { pushToTalk, u"pushToTalk" }, { toggle, u"toggle" })
    };

    class StopReason {
    public:
        enum Value { user, durationLimit, silence, deviceLost };
        QUENDLE_NAMED_ENUM(StopReason, { user, u"user" }, { durationLimit, u"durationLimit" },
            { silence, u"silence" }, { deviceLost, u"deviceLost" })
    };

    using AutoStopCallback = std::function<void(const Recording&, StopReason)>;

    static constexpr double durationLimitSeconds = 600;
    static constexpr double silenceLimitSeconds = 120;
    static constexpr int framesPerBlock = 2048;

    explicit AudioRecorder(
        std::shared_ptr<AudioInputBackend> engine = AudioInputBackend::makeDefault(),
        Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~AudioRecorder() override;

    State state() const { return m_state; }
    float level() const { return m_level; }
    double duration() const { return m_duration; }
    double silence() const { return m_silence; }

    // Called, once the recorder is idle again, whenever it stopped itself.
    void setOnAutoStop(AutoStopCallback callback) { m_onAutoStop = std::move(callback); }

    // Throws AudioError. Does nothing while a recording runs.
    void start(Mode mode);
    // Everything captured; nothing when no recording runs.
    std::optional<Recording> stop(StopReason reason);

Q_SIGNALS:
    void stateChanged();
    void levelChanged();
    void durationChanged();
    void silenceChanged();

private:
    void beginCapture();
    AudioError noInputError() const;
    void endCapture();
    void observeConfigurationChanges();
    void stopObservingConfigurationChanges();
    void handleConfigurationChange();
    void startMeterLoop();
    void tick();
    void autoStop(StopReason reason);
    static AudioInputBackend::Tap makeTapBlock(std::shared_ptr<CaptureSink> sink);

    // Observers hear of a value only when it changed.
    template <typename T>
    void publish(T& field, std::type_identity_t<T> value, void (AudioRecorder::*changed)())
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*changed)();
    }

    State m_state = State::idle;
    float m_level = 0;
    double m_duration = 0;
    double m_silence = 0;
    AutoStopCallback m_onAutoStop;
    const std::shared_ptr<AudioInputBackend> m_engine;
    std::shared_ptr<CaptureSink> m_sink;
    Mode m_mode = Mode::pushToTalk;
    TaskHandle m_meterTask;
    QMetaObject::Connection m_configurationObserver;
    std::vector<float> m_carriedSamples;
    Clock& m_clock;
};

} // namespace quendle
