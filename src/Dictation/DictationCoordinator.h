#pragma once

#include "Audio/AudioRecorder.h"
#include "Dictation/DictationActivity.h"
#include "Dictation/TranscriptHistory.h"
#include "HUD/HandsFree.h"
#include "HUD/OverlayHUD.h"
#include "Insertion/TextInserter.h"
#include "Polish/PolishContext.h"
#include "Polish/PolishProvider.h"
#include "Polish/TextStyle.h"
#include "Support/Clock.h"
#include "Support/TaskHandle.h"
#include "Transcription/SpokenLanguages.h"
#include "Transcription/TranscriptionProvider.h"

#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quendle {

class AccountSession;

// Drives one dictation at a time: from the hotkey that asks for it, through the recording,
// transcription and polishing, to the text inserted into the focused application or a message
// on the overlay. Main thread only.
class DictationCoordinator : public QObject {
    Q_OBJECT

public:
    enum class Mode { polished, raw };
    using Activity = DictationActivity;

    // What the pipeline asks of the other areas, each chosen anew for every dictation.
    struct Services {
        std::function<std::shared_ptr<TranscriptionProvider>()> transcriptionProvider;
        // None when no polisher can be made (its prompt templates did not load).
        std::function<std::shared_ptr<PolishProvider>()> polisher;
        std::function<PolishContext(const QStringList& vocabulary, TextStyle style)> polishContext;
        std::function<bool()> onDeviceSupported;
        std::function<QCoro::Task<QString>(std::vector<float> samples, double sampleRate,
            SpokenLanguages languages, QStringList vocabulary, CancelToken token)>
            transcribeOnDevice;
        std::function<QCoro::Task<TextInserter::Outcome>(QString text, CancelToken token)> insert;
        std::function<std::optional<QString>()> frontmostApplication;
        // The hotkey caps of the toggle action joined without separator, read afresh from the
        // stored bindings; none without a binding.
        std::function<std::optional<QString>()> toggleKeys;

        static Services live();
    };

    DictationCoordinator(std::unique_ptr<AudioRecorder> recorder, std::unique_ptr<OverlayHUD> hud,
        AccountSession& account, Services services, Clock& clock = Clock::system(),
        QObject* parent = nullptr);
    // The program's coordinator on the desktop's microphone, overlay and shared account.
    static std::unique_ptr<DictationCoordinator> makeLive();
    ~DictationCoordinator() override;

    void start(Mode mode, bool pushToTalk);
    void stop();
    void toggle();
    void cancel();

    bool isBusy() const;
    TranscriptHistory& history() { return m_history; }
    AudioRecorder& recorder() { return *m_recorder; }
    OverlayHUD& hud() { return *m_hud; }

    std::function<void(Activity)> onActivityChange;
    std::function<void(const std::optional<HandsFree>&)> onHandsFreeChange;
    std::function<void(bool)> onCapturingChange;
    void setOnNoticeAction(std::function<void(DictationNotice::Action)> callback);

private:
    using StopReason = AudioRecorder::StopReason;

    void beginRecording(Mode mode, bool pushToTalk);
    void startMeterLoop();
    std::optional<HandsFree> currentHandsFree() const;
    void updateHandsFree();
    void endHandsFree();
    void reset(quint64 dictation);
    bool isCurrent(quint64 dictation) const { return dictation == m_dictation; }

    void finish(const Recording& recording, StopReason reason);
    void transcribe(const Recording& recording, double seconds);
    void transcribeOnDevice(const Recording& recording, std::optional<QDateTime> until);
    QCoro::Task<> runRemote(quint64 dictation, QByteArray audio,
        std::shared_ptr<TranscriptionProvider> provider, Recording recording, double seconds,
        CancelToken token);
    QCoro::Task<> runOnDevice(quint64 dictation, Recording recording,
        std::optional<QDateTime> until, Mode mode, CancelToken token);
    void handOverToOnDevice(
        quint64 dictation, const Recording& recording, std::optional<QDateTime> until);
    QCoro::Task<QString> polished(QString text, Mode mode, CancelToken token);
    QCoro::Task<> insert(quint64 dictation, QString text, CancelToken token);
    void reportNotInserted(quint64 dictation, const QString& target, bool onClipboard);
    void present(quint64 dictation, std::exception_ptr error);
    void endCancelled(quint64 dictation);
    void playCue(const QString& name);
    void reportActivity(Activity activity);

    std::unique_ptr<AudioRecorder> m_recorder;
    std::unique_ptr<OverlayHUD> m_hud;
    TranscriptHistory m_history;
    AccountSession& m_account;
    Services m_services;
    Clock& m_clock;

    std::optional<TaskHandle> m_transcription;
    std::optional<TaskHandle> m_meterLoop;
    Mode m_mode = Mode::polished;
    float m_peakLevel = 0;
    std::optional<std::optional<QString>> m_handsFreeKeys;
    // Each dictation has its own number, so that the end of an earlier one (still inserting
    // when the next began) never resets, hides or mislabels the one that runs now.
    quint64 m_dictation = 0;
};

} // namespace quendle
