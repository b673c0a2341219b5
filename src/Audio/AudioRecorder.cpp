/*
 * Runs a recording from the permission check to the finished samples. The engine delivers blocks
 * to a sink, which converts and stores them; a timed loop on the recorder's side reads level,
 * duration and silence from the sink, publishes them and applies the automatic stops. When the
 * audio configuration changes, the samples so far move to a carried store and a new sink takes
 * over, so the full recording is the carried samples followed by those of the current sink. A
 * capture must be ended before its sink is emptied, or late blocks and the converter's tail would
 * be missed.
 */
#include "AudioRecorder.h"

#include "Audio/AudioError.h"
#include "Permissions/PermissionsService.h"
#include "Support/Log.h"

#include <QPointer>

namespace quendle {

namespace {

constexpr double targetRate = 16000;

// Valid for converted samples only, not for frames at the device's rate: 32000 samples are 2
// seconds.
double secondsOf(std::size_t sampleCount)
{
    return static_cast<double>(sampleCount) / targetRate;
}

} // namespace

AudioRecorder::AudioRecorder(
    std::shared_ptr<AudioInputBackend> engine, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_clock(clock)
{
}

AudioRecorder::~AudioRecorder()
{
    m_meterTask.cancel();
    stopObservingConfigurationChanges();
    // The engine is shared and may outlive the recorder, so letting go of the pointer would not be
    // enough to end the capture.
    m_engine->stopCapture();
}

// Whatever can throw comes before the state is published, so a failed start leaves the recorder
// idle, with no observer connected and no meter loop running.
void AudioRecorder::start(Mode mode)
{
    if (m_state == State::recording)
        return;
    if (PermissionsService::state(Permission::microphone) != PermissionState::granted)
        throw AudioError::microphonePermissionDenied();
    if (!m_engine->hasDefaultInputDevice())
        throw noInputError();
    m_mode = mode;
    // Samples carried over in an earlier recording must not lead the new one.
    m_carriedSamples.clear();
    beginCapture();
    publish(m_state, State::recording, &AudioRecorder::stateChanged);
    publish(m_duration, 0, &AudioRecorder::durationChanged);
    publish(m_silence, 0, &AudioRecorder::silenceChanged);
    publish(m_level, 0, &AudioRecorder::levelChanged);
    observeConfigurationChanges();
    startMeterLoop();
    appLog().log(QStringLiteral("recording started, mode=%1").arg(mode.name()));
}

std::optional<Recording> AudioRecorder::stop(StopReason reason)
{
    if (m_state != State::recording)
        return std::nullopt;
    // The stop may come from tick(), inside the loop itself; the loop then finds its token
    // cancelled once tick() returns, and ends.
    m_meterTask.cancel();
    m_meterTask = {};
    stopObservingConfigurationChanges();
    endCapture();
    // Carried samples are older than those in the sink, so they go first. The exchange also leaves
    // the member empty for the next recording.
    std::vector<float> samples = std::exchange(m_carriedSamples, {});
    if (m_sink) {
        const std::vector<float> taken = m_sink->takeSamples();
        samples.insert(samples.end(), taken.begin(), taken.end());
    }
    m_sink.reset();
    publish(m_state, State::idle, &AudioRecorder::stateChanged);
    publish(m_level, 0, &AudioRecorder::levelChanged);
    // Computed anew from the final samples, because blocks and the converter's tail may have
    // arrived since the last tick.
    publish(m_duration, secondsOf(samples.size()), &AudioRecorder::durationChanged);
    appLog().log(QStringLiteral("recording stopped, reason=%1 duration=%2s")
                     .arg(reason.name())
                     .arg(m_duration, 0, 'f', 2));
    return Recording { std::move(samples), targetRate };
}

// No input was found: there is none, or the audio system did not answer in time, which is an
// engine that cannot start rather than a missing microphone.
AudioError AudioRecorder::noInputError() const
{
    if (const std::optional<QString> unanswered = m_engine->failureToAnswer())
        return AudioError::engineFailedToStart(*unanswered);
    return AudioError::noInputDevice();
}

// Opens a capture with the format the device has now, for a fresh start and for a rebuild alike.
// On each throw m_sink is null, provided it was null on entry, so stop() can tell that there is
// nothing more to take.
void AudioRecorder::beginCapture()
{
    const AudioFormat input = m_engine->inputFormat();
    // The negated comparison also rejects a sample rate that is NaN.
    if (input.channelCount <= 0 || !(input.sampleRate > 0))
        throw noInputError();
    auto sink = CaptureSink::make(input, AudioFormat::speech());
    if (!sink)
        throw AudioError::unsupportedInputFormat();
    m_sink = sink;
    const std::optional<QString> failure
        = m_engine->startCapture(input, framesPerBlock, makeTapBlock(sink));
    if (failure) {
        m_sink.reset();
        throw AudioError::engineFailedToStart(*failure);
    }
}

// Once stopCapture() returns no block is in flight any more, so the converter's tail can join
// the store.
void AudioRecorder::endCapture()
{
    m_engine->stopCapture();
    if (m_sink)
        m_sink->finishConversion();
}

// The tap shares ownership of the sink and does not capture the recorder, so a block delivered
// late still has a living store and touches no member of the recorder.
AudioInputBackend::Tap AudioRecorder::makeTapBlock(std::shared_ptr<CaptureSink> sink)
{
    return [sink = std::move(sink)](const AudioBuffer& buffer) { sink->consume(buffer); };
}

void AudioRecorder::observeConfigurationChanges()
{
    m_configurationObserver = connect(m_engine.get(), &AudioInputBackend::configurationChanged,
        this, &AudioRecorder::handleConfigurationChange);
}

void AudioRecorder::stopObservingConfigurationChanges()
{
    disconnect(m_configurationObserver);
    m_configurationObserver = {};
}

// The old capture ends before its samples are taken, so a block still in flight when the
// change arrives lands in the store that is taken rather than in one that is thrown away.
void AudioRecorder::handleConfigurationChange()
{
    if (m_state != State::recording)
        return;
    appLog().log(QStringLiteral("audio configuration changed mid-recording, rebuilding capture"));
    endCapture();
    if (m_sink) {
        const std::vector<float> taken = m_sink->takeSamples();
        // Appended, not assigned, since the configuration may change several times. After 3
        // seconds before a change and 2 after it, tick() reports 48000 / 16000 + 2 = 5 seconds.
        m_carriedSamples.insert(m_carriedSamples.end(), taken.begin(), taken.end());
        m_sink.reset();
    }
    try {
        beginCapture();
    } catch (const AudioError& error) {
        appLog().error(QStringLiteral("could not resume after device change: %1")
                           .arg(error.localizedDescription()));
        // The state is still recording here, so the stop goes through and delivers the carried
        // samples, although there is no sink any more.
        autoStop(StopReason::deviceLost);
    }
}

void AudioRecorder::startMeterLoop()
{
    // The loop may wake after the recorder was destroyed, so it holds a guarded pointer and checks
    // it after each sleep. The result of the sleep is not needed, as the token is checked too.
    QPointer<AudioRecorder> self(this);
    Clock* clock = &m_clock;
    m_meterTask = TaskHandle::start([self, clock](CancelToken token) -> QCoro::Task<> {
        while (!token.isCancelled()) {
            const bool slept = co_await clock->sleep(std::chrono::milliseconds(40), token);
            Q_UNUSED(slept);
            if (!self || token.isCancelled())
                co_return;
            self->tick();
        }
    });
}

void AudioRecorder::tick()
{
    if (m_state != State::recording || !m_sink)
        return;
    publish(m_level, m_sink->level(), &AudioRecorder::levelChanged);
    publish(m_duration, secondsOf(m_carriedSamples.size()) + m_sink->recordedDuration(),
        &AudioRecorder::durationChanged);
    const bool heardSpeech = m_sink->hasHeardSpeech();
    const double silence = m_sink->silenceDuration();
    // Silence before the first speech is published as 0, and the stop below ignores it as well, so
    // a slow start does not end the recording.
    publish(m_silence, heardSpeech ? silence : 0, &AudioRecorder::silenceChanged);
    // The duration limit holds in both modes and wins when both limits are reached in the same
    // tick. These calls stay last because they reset the sink.
    if (m_duration >= durationLimitSeconds)
        autoStop(StopReason::durationLimit);
    else if (m_mode == Mode::toggle && heardSpeech && silence >= silenceLimitSeconds)
        autoStop(StopReason::silence);
}

// stop() returns nothing when the recorder is already idle, so the callback is not called twice
// for one recording. It runs after the state turned idle, which lets it start a new recording.
void AudioRecorder::autoStop(StopReason reason)
{
    const std::optional<Recording> recording = stop(reason);
    if (recording && m_onAutoStop)
        m_onAutoStop(*recording, reason);
}

} // namespace quendle
