#include "DictationCoordinator.h"

#include "Account/AccountSession.h"
#include "Account/DictationNotice.h"
#include "Account/ServiceMode.h"
#include "Audio/AudioLevel.h"
#include "Dictation/TranscriptText.h"
#include "Platform/Sound/SoundPlayer.h"
#include "Preferences/Preferences.h"
#include "Support/Localized.h"
#include "Support/Log.h"
#include "Support/Text.h"
#include "Transcription/OnDeviceSpeech.h"
#include "Transcription/TranscriptionError.h"

namespace quendle {

namespace {

using namespace std::chrono_literals;

constexpr auto meterInterval = 40ms;
constexpr float meterFloor = -55;
constexpr float meterCeiling = -12;

std::optional<TranscriptionError> transcriptionErrorOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TranscriptionError& known) {
        return known;
    } catch (...) {
        return std::nullopt;
    }
}

bool isCancellation(const std::exception_ptr& error)
{
    const auto known = transcriptionErrorOf(error);
    return known && known->kind() == TranscriptionError::Kind::cancelled;
}

} // namespace

DictationCoordinator::DictationCoordinator(std::unique_ptr<AudioRecorder> recorder,
    std::unique_ptr<OverlayHUD> hud, AccountSession& account, Services services, Clock& clock,
    QObject* parent)
    : QObject(parent)
    , m_recorder(std::move(recorder))
    , m_hud(std::move(hud))
    , m_account(account)
    , m_services(std::move(services))
    , m_clock(clock)
{
    QPointer<DictationCoordinator> self = this;
    m_recorder->setOnAutoStop([self](const Recording& recording, StopReason reason) {
        if (self)
            self->finish(recording, reason);
    });
    m_hud->onStop = [self] {
        if (self)
            self->stop();
    };
}

DictationCoordinator::~DictationCoordinator()
{
    if (m_meterLoop)
        m_meterLoop->cancel();
    if (m_transcription)
        m_transcription->cancel();
}

bool DictationCoordinator::isBusy() const
{
    return m_recorder->state() == AudioRecorder::State::recording || m_transcription.has_value();
}

void DictationCoordinator::setOnNoticeAction(std::function<void(DictationNotice::Action)> callback)
{
    m_hud->onNoticeAction = std::move(callback);
}

// MARK: control

void DictationCoordinator::start(Mode mode, bool pushToTalk)
{
    if (isBusy())
        return;
    if (ServiceMode::current() == ServiceMode::service) {
        // Until the keyring has said whether a token is stored, the request's own read of the
        // token decides: a keyring slow to answer is not a signed-out computer.
        if (!m_account.isSignedIn() && m_account.knowsWhetherSignedIn()) {
            m_hud->show(
                OverlayHUD::State::notice(DictationNotice { localized("Sign in to start dictating"),
                    std::nullopt, DictationNotice::Action::signIn, DictationNotice::Tone::info }));
            return;
        }
        if (const auto until = m_account.onDeviceUntil();
            until && !m_services.onDeviceSupported()) {
            m_hud->show(OverlayHUD::State::notice(DictationNotice::cloudLimited(until)));
            return;
        }
    }
    beginRecording(mode, pushToTalk);
}

void DictationCoordinator::beginRecording(Mode mode, bool pushToTalk)
{
    const quint64 dictation = ++m_dictation;
    m_mode = mode;
    try {
        m_recorder->start(
            pushToTalk ? AudioRecorder::Mode::pushToTalk : AudioRecorder::Mode::toggle);
    } catch (...) {
        present(dictation, std::current_exception());
        return;
    }
    m_peakLevel = 0;
    reportActivity(Activity::recording);
    if (onCapturingChange)
        onCapturingChange(true);
    if (pushToTalk) {
        m_handsFreeKeys.reset();
    } else {
        const std::optional<QString> keys = m_services.toggleKeys();
        m_handsFreeKeys = keys;
        HandsFree initial;
        initial.stopKeys = keys;
        initial.showsHint = true;
        m_hud->setHandsFree(initial);
    }
    updateHandsFree();
    m_hud->show(OverlayHUD::State::recording());
    playCue(QStringLiteral("Tink"));
    startMeterLoop();
}

void DictationCoordinator::startMeterLoop()
{
    QPointer<DictationCoordinator> self = this;
    Clock* clock = &m_clock;
    m_meterLoop = TaskHandle::start([self, clock](CancelToken token) -> QCoro::Task<> {
        while (!token.isCancelled()) {
            const bool slept = co_await clock->sleep(meterInterval, token);
            if (!slept || !self || token.isCancelled())
                co_return;
            const float level = self->m_recorder->level();
            self->m_peakLevel = std::max(self->m_peakLevel, level);
            self->m_hud->updateLevel(level);
            self->updateHandsFree();
        }
    });
}

std::optional<HandsFree> DictationCoordinator::currentHandsFree() const
{
    if (!m_handsFreeKeys || m_recorder->state() != AudioRecorder::State::recording)
        return std::nullopt;
    return HandsFree(*m_handsFreeKeys, m_recorder->duration(), m_recorder->silence(),
        AudioRecorder::durationLimitSeconds, AudioRecorder::silenceLimitSeconds);
}

void DictationCoordinator::updateHandsFree()
{
    const std::optional<HandsFree> status = currentHandsFree();
    if (!status)
        return;
    m_hud->setHandsFree(status);
    if (onHandsFreeChange)
        onHandsFreeChange(status);
}

void DictationCoordinator::endHandsFree()
{
    if (!m_handsFreeKeys)
        return;
    m_handsFreeKeys.reset();
    m_hud->setHandsFree(std::nullopt);
    if (onHandsFreeChange)
        onHandsFreeChange(std::nullopt);
}

void DictationCoordinator::reset(quint64 dictation)
{
    if (!isCurrent(dictation))
        return;
    endHandsFree();
    if (m_meterLoop) {
        m_meterLoop->cancel();
        m_meterLoop.reset();
    }
    reportActivity(Activity::idle);
    if (onCapturingChange)
        onCapturingChange(false);
}

void DictationCoordinator::stop()
{
    if (m_recorder->state() != AudioRecorder::State::recording)
        return;
    const std::optional<Recording> recording = m_recorder->stop(StopReason::user);
    if (recording)
        finish(*recording, StopReason::user);
    else
        reset(m_dictation);
}

void DictationCoordinator::toggle()
{
    if (m_recorder->state() == AudioRecorder::State::recording)
        stop();
    else if (m_transcription)
        cancel();
    else
        start(Mode::polished, false);
}

void DictationCoordinator::cancel()
{
    if (!isBusy()) {
        m_hud->dismissMessage();
        return;
    }
    appLog().log(QStringLiteral("dictation cancelled"));
    if (m_recorder->state() == AudioRecorder::State::recording)
        m_recorder->stop(StopReason::user);
    if (m_transcription) {
        auto task = std::move(*m_transcription);
        m_transcription.reset();
        task.cancel();
    }
    reset(m_dictation);
    m_hud->hide();
}

// MARK: pipeline

void DictationCoordinator::finish(const Recording& recording, StopReason reason)
{
    const quint64 dictation = m_dictation;
    if (m_meterLoop) {
        m_meterLoop->cancel();
        m_meterLoop.reset();
    }
    endHandsFree();
    playCue(QStringLiteral("Pop"));
    const float meter
        = m_peakLevel > 0 ? AudioLevel::meterScale(m_peakLevel, meterFloor, meterCeiling) : 0;
    appLog().log(QStringLiteral("peak input level %1 (%2 on the meter)")
                     .arg(m_peakLevel, 0, 'f', 4)
                     .arg(meter, 0, 'f', 2));
    if (reason == StopReason::deviceLost) {
        m_hud->show(OverlayHUD::State::failed(localized("The audio device went away.")));
        reset(dictation);
        return;
    }
    if (reason == StopReason::durationLimit)
        appLog().log(QStringLiteral("recording hit the ten-minute limit"));
    if (recording.samples.empty()) {
        m_hud->show(OverlayHUD::State::failed(localized("Nothing was recorded.")));
        reset(dictation);
        return;
    }
    reportActivity(Activity::transcribing);
    m_hud->show(OverlayHUD::State::processing());
    if (ServiceMode::current() == ServiceMode::service) {
        if (const auto until = m_account.onDeviceUntil()) {
            transcribeOnDevice(recording, until);
            return;
        }
    }
    transcribe(recording, recording.duration());
}

void DictationCoordinator::transcribe(const Recording& recording, double seconds)
{
    QByteArray audio = recording.wavData();
    std::shared_ptr<TranscriptionProvider> provider = m_services.transcriptionProvider();
    QPointer<DictationCoordinator> self = this;
    const quint64 dictation = m_dictation;
    m_transcription = TaskHandle::start(
        [self, dictation, audio, provider, recording, seconds](CancelToken token) -> QCoro::Task<> {
            if (self)
                co_await self->runRemote(dictation, audio, provider, recording, seconds, token);
        });
}

QCoro::Task<> DictationCoordinator::runRemote(quint64 dictation, QByteArray audio,
    std::shared_ptr<TranscriptionProvider> provider, Recording recording, double seconds,
    CancelToken token)
{
    QPointer<DictationCoordinator> self = this;
    const Mode mode = m_mode;
    const TranscriptionHint hint { Preferences::vocabulary(),
        Preferences::spokenLanguages().apiCodes() };
    std::exception_ptr failure;
    try {
        QString transcript = co_await provider->transcribe(audio, hint, token);
        if (!self || token.isCancelled())
            co_return;
        appLog().log(QStringLiteral("transcribed %1s into %2 characters")
                         .arg(seconds, 0, 'f', 2)
                         .arg(text::characterCount(transcript)));
        TranscriptText::checkFitsTheAudio(transcript, seconds);
        transcript = TranscriptText::withoutControls(transcript);
        const QString text = co_await polished(transcript, mode, token);
        if (!self || token.isCancelled())
            co_return;
        if (isCurrent(dictation))
            m_transcription.reset();
        co_await insert(dictation, text, token);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || token.isCancelled())
        co_return;
    const auto known = transcriptionErrorOf(failure);
    if (known && known->kind() == TranscriptionError::Kind::onDeviceOnly) {
        handOverToOnDevice(dictation, recording, known->date());
        co_return;
    }
    if (isCurrent(dictation))
        m_transcription.reset();
    if (isCancellation(failure))
        endCancelled(dictation);
    else
        present(dictation, failure);
}

void DictationCoordinator::handOverToOnDevice(
    quint64 dictation, const Recording& recording, std::optional<QDateTime> until)
{
    if (!isCurrent(dictation))
        return;
    appLog().log(QStringLiteral("the server asks for on-device transcription"));
    m_account.markOnDevice(until);
    m_account.refreshInBackground();
    m_transcription.reset();
    transcribeOnDevice(recording, until);
}

void DictationCoordinator::transcribeOnDevice(
    const Recording& recording, std::optional<QDateTime> until)
{
    QPointer<DictationCoordinator> self = this;
    const quint64 dictation = m_dictation;
    const Mode mode = m_mode;
    m_transcription = TaskHandle::start(
        [self, dictation, recording, until, mode](CancelToken token) -> QCoro::Task<> {
            if (self)
                co_await self->runOnDevice(dictation, recording, until, mode, token);
        });
}

QCoro::Task<> DictationCoordinator::runOnDevice(quint64 dictation, Recording recording,
    std::optional<QDateTime> until, Mode mode, CancelToken token)
{
    QPointer<DictationCoordinator> self = this;
    const SpokenLanguages languages = Preferences::spokenLanguages();
    const QStringList vocabulary = Preferences::vocabulary();
    const double seconds = recording.duration();
    std::exception_ptr failure;
    try {
        const QString recognised = co_await m_services.transcribeOnDevice(
            std::move(recording.samples), recording.sampleRate, languages, vocabulary, token);
        const QString text = text::trimmed(recognised);
        if (!self || token.isCancelled())
            co_return;
        appLog().log(QStringLiteral("transcribed on this computer into %1 characters")
                         .arg(text::characterCount(text)));
        TranscriptText::checkFitsTheAudio(text, seconds);
        const QString result
            = co_await polished(TranscriptText::withoutControls(text), mode, token);
        if (!self || token.isCancelled())
            co_return;
        if (isCurrent(dictation))
            m_transcription.reset();
        co_await insert(dictation, result, token);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || token.isCancelled())
        co_return;
    if (isCurrent(dictation))
        m_transcription.reset();
    try {
        std::rethrow_exception(failure);
    } catch (const OnDeviceSpeech::Failure& speech) {
        if (speech.kind() == OnDeviceSpeech::Failure::Kind::modelUnavailable)
            present(dictation, std::make_exception_ptr(TranscriptionError::noNetwork()));
        else
            present(dictation, std::make_exception_ptr(TranscriptionError::cloudPaused(until)));
    } catch (...) {
        if (isCancellation(failure))
            endCancelled(dictation);
        else
            present(dictation, failure);
    }
}

QCoro::Task<QString> DictationCoordinator::polished(QString text, Mode mode, CancelToken token)
{
    if (mode == Mode::raw || !Preferences::polishEnabled())
        co_return text;
    const std::shared_ptr<PolishProvider> polisher = m_services.polisher();
    if (!polisher) {
        appLog().error(QStringLiteral(
            "polishing prompt missing from the bundle; inserting the raw transcript"));
        co_return text;
    }
    const PolishContext context
        = m_services.polishContext(Preferences::vocabulary(), Preferences::textStyle());
    QString result;
    std::exception_ptr failure;
    try {
        result = co_await polisher->polish(text, context, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (isCancellation(failure))
            std::rethrow_exception(failure);
        appLog().error(QStringLiteral("polishing failed (%1); inserting the raw transcript")
                           .arg(Error::describe(failure)));
        co_return text;
    }
    if (result.isEmpty()) {
        appLog().error(QStringLiteral("polishing returned nothing; inserting the raw transcript"));
        co_return text;
    }
    appLog().log(QStringLiteral("polished %1 characters into %2")
                     .arg(text::characterCount(text))
                     .arg(text::characterCount(result)));
    co_return result;
}

QCoro::Task<> DictationCoordinator::insert(quint64 dictation, QString text, CancelToken token)
{
    QPointer<DictationCoordinator> self = this;
    const QString trimmed = text::trimmed(TranscriptText::withoutControls(text));
    if (trimmed.isEmpty()) {
        if (isCurrent(dictation))
            m_hud->show(OverlayHUD::State::failed(localized("Nothing was recognised.")));
        reset(dictation);
        co_return;
    }
    m_history.record(trimmed);
    const TextInserter::Outcome outcome = co_await m_services.insert(trimmed, token);
    if (!self)
        co_return;
    reset(dictation);
    const QString target = m_services.frontmostApplication().value_or(QStringLiteral("unknown"));
    if (!outcome.isInserted()) {
        reportNotInserted(dictation, target, outcome.isOnClipboard());
        co_return;
    }
    appLog().log(
        QStringLiteral("inserted via %1 into %2").arg(outcome.method()->rawValue(), target));
    if (isCurrent(dictation))
        m_hud->hide();
}

// When the user's clipboard could not be saved whole it was left alone, so the transcript is
// not on it: saying so would send the user to paste their own old clipboard.
void DictationCoordinator::reportNotInserted(
    quint64 dictation, const QString& target, bool onClipboard)
{
    if (onClipboard) {
        appLog().error(
            QStringLiteral("could not insert into %1; the transcript was left on the clipboard")
                .arg(target));
    } else {
        appLog().error(QStringLiteral("could not insert into %1; the clipboard could not be "
                                      "saved whole, so the transcript is only in the history")
                           .arg(target));
    }
    if (!isCurrent(dictation))
        return;
    m_hud->show(OverlayHUD::State::failed(onClipboard
            ? localized("Copied to the clipboard — paste it yourself.")
            : localized("Not inserted. It is under Recent Dictations in Quendle’s menu.")));
}

void DictationCoordinator::present(quint64 dictation, std::exception_ptr error)
{
    const QString sentence = Error::describe(error);
    appLog().error(sentence);
    if (!isCurrent(dictation))
        return;
    reset(dictation);
    if (const auto known = transcriptionErrorOf(error)) {
        if (const auto notice = DictationNotice::from(*known)) {
            m_hud->show(OverlayHUD::State::notice(*notice));
            m_account.refreshInBackground();
            return;
        }
    }
    m_hud->show(OverlayHUD::State::failed(sentence));
}

void DictationCoordinator::endCancelled(quint64 dictation)
{
    if (!isCurrent(dictation))
        return;
    reset(dictation);
    m_hud->hide();
}

void DictationCoordinator::playCue(const QString& name)
{
    if (Preferences::playsSounds())
        SoundPlayer::shared().play(name);
}

void DictationCoordinator::reportActivity(Activity activity)
{
    if (onActivityChange)
        onActivityChange(activity);
}

} // namespace quendle
