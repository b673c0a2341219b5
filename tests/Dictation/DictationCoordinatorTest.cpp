#include "Dictation/DictationCoordinator.h"

#include "Account/AccountSession.h"
#include "Account/ServerTextPolisher.h"
#include "Account/ServerTranscriptionClient.h"
#include "Account/ServiceMode.h"
#include "Audio/AudioError.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Sound/SoundPlayer.h"
#include "Preferences/Preferences.h"
#include "Transcription/OnDeviceSpeech.h"
#include "Transcription/TranscriptionError.h"
#include "fakes/CapturingLogSink.h"
#include "fakes/FakeAudioInputBackend.h"
#include "fakes/FakePermissionsBackend.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeSoundPlayer.h"
#include "fakes/VirtualClock.h"
#include "servers/FakeQuendleService.h"
#include "support/AudioSignals.h"
#include "support/FinishTask.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <deque>
#include <gtest/gtest.h>
#include <variant>

using namespace quendle;
using namespace std::chrono_literals;
using quendle::test::VirtualClock;
using Activity = DictationCoordinator::Activity;
using Kind = OverlayState::Kind;
using Mode = DictationCoordinator::Mode;
using Services = DictationCoordinator::Services;

namespace {

using Result = std::variant<QString, TranscriptionError>;

// A provider or polisher that answers from a script, each answer after a wait on the test's
// clock; a cancelled wait ends in the cancelled error, as the real ones do.
struct ScriptedAnswers {
    // The delay is waited out before an error too, so a failure can arrive as late as a text.
    struct Step {
        Duration delay;
        Result result;
    };
    std::deque<Step> steps;
    QStringList received;
    // Raised before the wait, so a call that is later cancelled or fails counts as well. The
    // polishing row of the cancel table sees 1 here while its answer is still 9 seconds away.
    int calls = 0;

    // Uses up one step per call. With no step left it answers "unscripted" without delay, so tests
    // that do not care about the text need no script. The input and the token are taken by value
    // because a coroutine keeps its parameters across the wait, while the clock is a reference and
    // has to outlive the task.
    QCoro::Task<QString> answer(Clock& clock, QString input, CancelToken token)
    {
        ++calls;
        received.append(input);
        // Copied before the pop: the result is read after the wait, when a reference into the
        // queue would no longer be valid.
        Step step = steps.empty() ? Step { 0s, QStringLiteral("unscripted") } : steps.front();
        if (!steps.empty())
            steps.pop_front();
        const bool slept = co_await clock.sleep(step.delay, token);
        if (!slept)
            throw TranscriptionError::cancelled();
        if (auto* error = std::get_if<TranscriptionError>(&step.result))
            throw *error;
        co_return std::get<QString>(step.result);
    }
};

// Keeps the audio and the hint of each request. Tests reach it through the fixture's shared
// pointer, so they can change the script after the coordinator was built.
class FakeProvider final : public TranscriptionProvider {
public:
    FakeProvider(Clock& clock)
        : m_clock(clock)
    {
    }
    // Not a coroutine itself: it notes its arguments during the call and returns the script's
    // task. The script receives an empty text, as there is none to pass on.
    QCoro::Task<QString> transcribe(
        QByteArray audio, TranscriptionHint hint, CancelToken token) override
    {
        audios.append(audio);
        hints.push_back(hint);
        return script.answer(m_clock, QString(), std::move(token));
    }
    ScriptedAnswers script;
    QList<QByteArray> audios;
    std::vector<TranscriptionHint> hints;

private:
    Clock& m_clock;
};

// The same arrangement for clean-up: the text to polish ends up in script.received and its context
// in contexts.
class FakePolisher final : public PolishProvider {
public:
    FakePolisher(Clock& clock)
        : m_clock(clock)
    {
    }
    QCoro::Task<QString> polish(QString text, PolishContext context, CancelToken token) override
    {
        contexts.push_back(context);
        return script.answer(m_clock, std::move(text), std::move(token));
    }
    ScriptedAnswers script;
    std::vector<PolishContext> contexts;

private:
    Clock& m_clock;
};

// The tables' steps reach into the fixture, so its members are open.
class DictationCoordinatorTest : public testing::Test {
public:
    // Runs before each test and again for each row of a table. The fakes come first because the
    // recorder takes the current input when it is built. The preferences are removed because they
    // are shared state that an earlier row or test may have set. The coordinator comes last, as it
    // needs the account.
    void SetUp() override
    {
        forgetEarlierRun();
        SoundPlayer::setShared(sounds);
        UserDefaults& defaults = UserDefaults::standard();
        for (const char* key : { "serviceMode", "polishEnabled", "playSounds", "hudPosition",
                 "vocabulary", "spokenLanguages", "offlineNoticeShownFor" })
            defaults.remove(QString::fromLatin1(key));
        // With the user's own key a dictation can start without signing in, so most tests need no
        // account setup; useServiceMode switches to the other path.
        defaults.setString(QStringLiteral("serviceMode"), QStringLiteral("ownKey"));

        makeAccount();
        rebuild(services());
    }

    // A session on the fake service; signed in when the Keychain holds a token.
    void makeAccount()
    {
        // The token check is run to its end here, so whether the session is signed in is settled
        // before a coordinator is built on it.
        account = std::make_unique<AccountSession>(
            KeychainStore(),
            [this] {
                return ServerAPI(
                    service.baseURL(),
                    [] { return std::optional<QString>(QStringLiteral("device-token-1")); }, clock);
            },
            clock);
        test::finish(account->tokenChecked());
    }

    // Takes the services by value, so a test can begin with services(), replace one hook and
    // rebuild. It does not clear the recorded lists; forgetEarlierRun does that.
    void rebuild(Services with)
    {
        // Destroyed before the new one is made. The assignment alone would construct the new
        // coordinator first, and for a moment two would share the input backend and the clock.
        coordinator.reset();
        coordinator
            = std::make_unique<DictationCoordinator>(std::make_unique<AudioRecorder>(input, clock),
                std::make_unique<OverlayHUD>(clock), *account, std::move(with), clock);
        coordinator->onActivityChange
            = [this](Activity activity) { activities.push_back(activity); };
        coordinator->onCapturingChange = [this](bool capturing) { captures.push_back(capturing); };
        coordinator->onHandsFreeChange
            = [this](const std::optional<HandsFree>& status) { handsFree.push_back(status); };
    }

    // The service's own providers over the fake service, as the program builds them.
    Services servicesOverTheNetwork()
    {
        const ServerAPI api(
            service.baseURL(),
            [] { return std::optional<QString>(QStringLiteral("device-token-1")); }, clock);
        Services s = services();
        s.transcriptionProvider = [api, this] {
            return std::make_shared<ServerTranscriptionClient>(api, RetryPolicy {}, clock);
        };
        s.polisher = [api, this] {
            return std::make_shared<ServerTextPolisher>(api, RetryPolicy {}, clock);
        };
        return s;
    }

    // Records a second of speech and lets the providers answer over the network.
    void dictateOverTheNetwork()
    {
        record();
        coordinator->stop();
        ASSERT_TRUE(test::spinUntil([this] { return !coordinator->isBusy(); }));
    }

    // The order counts: the token has to be stored before the session is made, and the coordinator
    // was built with the previous session, so it is rebuilt on the new one. The assertion at the
    // end leaves this helper, not the calling test.
    void useServiceMode()
    {
        signIn();
        UserDefaults::standard().setString(
            QStringLiteral("serviceMode"), QStringLiteral("service"));
        makeAccount();
        rebuild(services());
        ASSERT_TRUE(account->isSignedIn());
    }

    // The tables run several dictations in one test: each starts from nothing.
    void forgetEarlierRun()
    {
        // New objects instead of cleared ones, so scripts, recorded audio and hints vanish
        // together. The clock, the permissions, the stored secrets and the fake service are left
        // as they are: time runs on from row to row, and a token saved by signIn is still there
        // for the next SetUp.
        input = std::make_shared<test::FakeAudioInputBackend>();
        provider = std::make_shared<FakeProvider>(clock);
        polisher = std::make_shared<FakePolisher>(clock);
        sounds = std::make_shared<test::FakeSoundPlayer>();
        polisherAvailable = true;
        onDeviceSupported = true;
        onDevice = {};
        onDeviceSamples.clear();
        onDeviceHints.clear();
        insertionCancelled = false;
        insertDelay = 0s;
        insertOutcome = TextInserter::Outcome::inserted(InsertionMethod::clipboard);
        inserted.clear();
        historyAtInsert.clear();
        activities.clear();
        captures.clear();
        handsFree.clear();
        logs->clear();
    }

    void TearDown() override
    {
        // Reset here and not left to the member destructors: activities, captures and handsFree
        // are declared after the coordinator, so they would be destroyed before it while its
        // callbacks still point at them.
        coordinator.reset();
        SoundPlayer::setShared(nullptr);
    }

    // The hooks capture the fixture and read its members when called, so a test can set
    // polisherAvailable or fill a script after SetUp without a rebuild.
    DictationCoordinator::Services services()
    {
        DictationCoordinator::Services s;
        s.transcriptionProvider = [this] { return provider; };
        // A null polisher is the case the coordinator reports as a missing polishing prompt, after
        // which it inserts the raw transcript.
        s.polisher = [this] { return polisherAvailable ? polisher : nullptr; };
        s.polishContext = [](const QStringList& vocabulary, TextStyle style) {
            return PolishContext { vocabulary, QStringLiteral("org.example.Target"),
                QStringLiteral("text"), style };
        };
        s.onDeviceSupported = [this] { return onDeviceSupported; };
        // This lambda and the insert hook return another coroutine's task and are not coroutines
        // themselves, so no suspended lambda depends on its captures staying alive.
        s.transcribeOnDevice
            = [this](std::vector<float> samples, double, SpokenLanguages languages,
                  QStringList vocabulary, CancelToken token) -> QCoro::Task<QString> {
            onDeviceSamples.push_back(samples.size());
            // Stored in the shape of a provider's hint, so one table can check the remote and the
            // on-device route with the same expectations.
            onDeviceHints.push_back({ std::move(vocabulary), languages.apiCodes() });
            return onDevice.answer(clock, QString(), std::move(token));
        };
        s.insert = [this](QString text, CancelToken token) -> QCoro::Task<TextInserter::Outcome> {
            return insertText(std::move(text), std::move(token));
        };
        s.frontmostApplication
            = [] { return std::optional<QString>(QStringLiteral("org.example.Target")); };
        s.toggleKeys = [] { return std::optional<QString>(QStringLiteral("⌃⌥Space")); };
        return s;
    }

    // Stands in for typing the text into the target. The history is copied before the wait, which
    // lets a test prove that the text was saved before the insertion began. A cancelled wait still
    // returns the scripted outcome; it shows in insertionCancelled, which stays true until
    // forgetEarlierRun.
    QCoro::Task<TextInserter::Outcome> insertText(QString text, CancelToken token)
    {
        historyAtInsert = coordinator->history().entries();
        inserted.append(text);
        const bool slept = co_await clock.sleep(insertDelay, token);
        insertionCancelled = insertionCancelled || !slept;
        co_return insertOutcome;
    }

    // One second of something to hear, delivered to the running capture.
    void speak(double seconds = 1.0)
    {
        // 16000 samples a second: the default of 1.0 gives 16000 floats, the number the on-device
        // test expects to get back.
        const std::vector<float> samples(static_cast<std::size_t>(seconds * 16000), 0.2F);
        ASSERT_TRUE(input->deliver(test::floatSignal(16000, samples).bytes));
    }

    // Leaves a recording running with one second of sound in it. The clock moves by only 80 ms,
    // yet the log later speaks of 1.00s: the length follows the delivered samples, not the time
    // passed. If the recorder did not start, the assertion leaves this helper and the test goes on
    // to its own checks.
    void record(Mode mode = Mode::polished)
    {
        coordinator->start(mode, true);
        ASSERT_EQ(coordinator->recorder().state(), AudioRecorder::State::recording);
        speak();
        clock.advance(80ms);
    }

    // Empty when the overlay shows nothing, so a comparison with a Kind fails instead of reading a
    // state that is not there.
    std::optional<Kind> overlay() const
    {
        const auto& state = coordinator->hud().state();
        return state ? std::optional<Kind>(state->kind()) : std::nullopt;
    }
    QString overlayText() const
    {
        const auto& state = coordinator->hud().state();
        return state ? state->text() : QString();
    }

    // Stores the same token that the fake ServerAPI sends. A session made afterwards finds it, so
    // makeAccount or SetUp has to follow.
    void signIn()
    {
        secrets->storeRaw(QStringLiteral("com.tolmarin.brenvik"), QStringLiteral("device-token"),
            QByteArrayLiteral("device-token-1"));
    }

    // Declared first and so destroyed last: the fakes, the account and the coordinator all work
    // with this clock.
    VirtualClock clock;
    test::ScopedFakePermissions permissions;
    test::ScopedFakeSecretStore secrets;
    test::ScopedLogCapture logs;
    test::FakeQuendleService service;
    std::shared_ptr<test::FakeSoundPlayer> sounds = std::make_shared<test::FakeSoundPlayer>();
    std::shared_ptr<test::FakeAudioInputBackend> input
        = std::make_shared<test::FakeAudioInputBackend>();
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>(clock);
    std::shared_ptr<FakePolisher> polisher = std::make_shared<FakePolisher>(clock);
    bool polisherAvailable = true;
    bool onDeviceSupported = true;
    ScriptedAnswers onDevice;
    std::vector<std::size_t> onDeviceSamples;
    // What the on-device recogniser was given, as the hint a provider gets.
    std::vector<TranscriptionHint> onDeviceHints;
    bool insertionCancelled = false;
    Duration insertDelay = 0s;
    TextInserter::Outcome insertOutcome
        = TextInserter::Outcome::inserted(InsertionMethod::clipboard);
    QStringList inserted;
    QStringList historyAtInsert;
    // Declared before the coordinator, which is built on it, so that it is also destroyed after
    // it.
    std::unique_ptr<AccountSession> account;
    std::unique_ptr<DictationCoordinator> coordinator;
    std::vector<Activity> activities;
    std::vector<bool> captures;
    std::vector<std::optional<HandsFree>> handsFree;
};

} // namespace

TEST_F(DictationCoordinatorTest, ADictationGoesFromTheKeyToTheInsertedText)
{
    // The white space around the words is there to be trimmed: the inserted text and the history
    // entry must both be "hello world".
    provider->script.steps = { { 2s, QStringLiteral("  hello world \n") } };
    record();
    EXPECT_EQ(activities, std::vector<Activity>({ Activity::recording }));
    EXPECT_EQ(captures, std::vector<bool>({ true }));
    EXPECT_EQ(overlay(), Kind::recording);

    coordinator->stop();
    EXPECT_EQ(activities.back(), Activity::transcribing);
    EXPECT_EQ(overlay(), Kind::processing);
    EXPECT_TRUE(coordinator->isBusy());
    // Exactly the scripted delay; the insertion has a delay of 0, so the whole rest of the
    // dictation completes within this step.
    clock.advance(2s);

    EXPECT_EQ(inserted, QStringList({ QStringLiteral("hello world") }));
    EXPECT_EQ(historyAtInsert, QStringList({ QStringLiteral("hello world") }));
    EXPECT_EQ(activities,
        std::vector<Activity>({ Activity::recording, Activity::transcribing, Activity::idle }));
    EXPECT_EQ(captures, std::vector<bool>({ true, false }));
    EXPECT_FALSE(overlay().has_value());
    EXPECT_FALSE(coordinator->isBusy());
    EXPECT_EQ(sounds->played, QStringList({ QStringLiteral("Tink"), QStringLiteral("Pop") }));
    ASSERT_EQ(provider->audios.size(), 1);
    // One second is 16000 samples of two bytes each, 32000, and 44 more bytes make 32044. The
    // input delivered floats, so the samples were converted on the way.
    EXPECT_EQ(provider->audios[0].size(), 44 + 2 * 16000);
    // The count is of the provider's answer before trimming: 2 spaces, the 11 characters of "hello
    // world", a space and a newline make 15.
    EXPECT_TRUE(
        logs->contains(QStringLiteral("transcribed 1.00s into 15 characters"), LogLevel::Default));
    EXPECT_TRUE(logs->contains(
        QStringLiteral("inserted via clipboard into org.example.Target"), LogLevel::Default));
    EXPECT_EQ(provider->script.calls, 1);
}

// The vocabulary and the spoken languages are read when the recording is handed over, so a
// change made in the settings while recording counts; both reach the remote provider and the
// on-device recogniser.
TEST_F(DictationCoordinatorTest, TranscriptionGetsTheVocabularyAndLanguagesOfTheMoment)
{
    // With true as the first argument of make, the listed "de" must not reach the hint; with
    // false, the listed codes are passed on in their order.
    const struct {
        const char* name;
        QStringList vocabulary;
        SpokenLanguages languages;
        TranscriptionHint expected;
    } cases[] = {
        { "nothing chosen", {}, SpokenLanguages::make(true, { "de" }), {} },
        { "names and one language", { QStringLiteral("Brenvik"), QStringLiteral("Tolmarin") },
            SpokenLanguages::make(false, { "de" }),
            { { QStringLiteral("Brenvik"), QStringLiteral("Tolmarin") },
                { QStringLiteral("de") } } },
        { "two languages", { QStringLiteral("Quendle") },
            SpokenLanguages::make(false, { "ja", "uk" }),
            { { QStringLiteral("Quendle") }, { QStringLiteral("ja"), QStringLiteral("uk") } } },
    };
    for (const bool onTheDevice : { false, true }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (onTheDevice ? ", on the device" : ", remote"));
            TearDown();
            SetUp();
            if (onTheDevice) {
                // In service mode the provider is still asked first. Its onDeviceOnly answer sends
                // the recording on to the recogniser, which has no script and so answers
                // "unscripted" at once.
                useServiceMode();
                provider->script.steps
                    = { { 0s, TranscriptionError::onDeviceOnly(clock.wallNow().addDays(1)) } };
            }
            // Neither value occurs in a row of the table, so a hint read at the start of the
            // recording could not pass by accident.
            Preferences::setVocabulary({ QStringLiteral("before the recording") });
            Preferences::setSpokenLanguages(SpokenLanguages::make(false, { "fr" }));
            record();
            Preferences::setVocabulary(c.vocabulary);
            Preferences::setSpokenLanguages(c.languages);
            coordinator->stop();
            clock.advance(2s);
            // On the device the provider has received a hint too, from the attempt that was turned
            // down; the one checked is what the recogniser got.
            const auto& given = onTheDevice ? onDeviceHints : provider->hints;
            ASSERT_EQ(given.size(), 1U);
            EXPECT_EQ(given[0].vocabulary, c.expected.vocabulary);
            EXPECT_EQ(given[0].languages, c.expected.languages);
            EXPECT_EQ(inserted.size(), 1);
        }
    }
}

// Each row brings a fresh fixture into one phase and cancels there. The overlay and the log are
// checked at once, the lasting state 20 seconds later.
TEST_F(DictationCoordinatorTest, CancellingInEachPhase)
{
    struct Case {
        const char* phase;
        std::function<void(DictationCoordinatorTest&)> reach;
        // Only a dictation still running is given up; the insertion of a finished text, and a
        // message, are not one.
        bool givesUp;
        // What is on screen right after the cancel: nothing once a dictation is given up or a
        // message is dismissed, but still the processing overlay while a finished text is being
        // inserted.
        std::optional<Kind> overlayAtCancel;
        QStringList insertedInTheEnd;
    };
    const Case cases[] = {
        { "recording", [](DictationCoordinatorTest& t) { t.record(); }, true, std::nullopt, {} },
        { "transcribing",
            [](DictationCoordinatorTest& t) {
                t.provider->script.steps = { { 10s, QStringLiteral("late") } };
                t.record();
                t.coordinator->stop();
                t.clock.advance(1s);
            },
            true, std::nullopt, {} },
        { "polishing",
            [](DictationCoordinatorTest& t) {
                UserDefaults::standard().setBool(QStringLiteral("polishEnabled"), true);
                t.provider->script.steps = { { 0s, QStringLiteral("raw") } };
                t.polisher->script.steps = { { 10s, QStringLiteral("polished") } };
                t.record();
                t.coordinator->stop();
                t.clock.advance(1s);
                // The call is counted before its 10 second wait, so 1 here proves that polishing
                // has begun, and only 1 second of the wait is over.
                ASSERT_EQ(t.polisher->script.calls, 1);
            },
            true, std::nullopt, {} },
        { "inserting",
            [](DictationCoordinatorTest& t) {
                t.insertDelay = 5s;
                t.provider->script.steps = { { 0s, QStringLiteral("text") } };
                t.record();
                t.coordinator->stop();
                t.clock.advance(1s);
                ASSERT_EQ(t.inserted.size(), 1);
            },
            false, Kind::processing, { QStringLiteral("text") } },
        { "idle with a message",
            [](DictationCoordinatorTest& t) {
                t.provider->script.steps = { { 0s, TranscriptionError::rateLimited() } };
                t.record();
                t.coordinator->stop();
                t.clock.advance(1s);
                ASSERT_EQ(t.overlay(), Kind::failed);
            },
            false, std::nullopt, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        TearDown();
        SetUp();
        c.reach(*this);
        coordinator->cancel();
        EXPECT_EQ(overlay(), c.overlayAtCancel);
        EXPECT_EQ(
            logs->contains(QStringLiteral("dictation cancelled"), LogLevel::Default), c.givesUp)
            << logs->messages().join(QLatin1Char('\n')).toStdString();
        // Longer than any wait left over, at most 9 of 10 seconds, so an answer that slipped past
        // the cancel would have been inserted by now.
        clock.advance(20s);
        EXPECT_EQ(inserted, c.insertedInTheEnd);
        // Checked for the inserting row above all: the cancel must not reach the token that the
        // insertion was given.
        EXPECT_FALSE(insertionCancelled);
        EXPECT_EQ(overlay(), std::nullopt);
        EXPECT_FALSE(coordinator->isBusy());
        EXPECT_EQ(activities.back(), Activity::idle);
        // back() needs an entry; each row starts a recording, so there is one.
        EXPECT_EQ(captures.back(), false);
    }
}

// A closer look at the inserting row: the cancel comes 1 second into a 5 second insertion and must
// add no activity and no log line. The overlay goes away when the insertion ends by itself.
TEST_F(DictationCoordinatorTest, CancelWhileInsertingLeavesTheInsertionAlone)
{
    insertDelay = 5s;
    provider->script.steps = { { 0s, QStringLiteral("text") } };
    record();
    coordinator->stop();
    clock.advance(1s);
    const std::size_t activityCount = activities.size();
    coordinator->cancel();
    EXPECT_EQ(overlay(), Kind::processing);
    EXPECT_EQ(activities.size(), activityCount);
    EXPECT_FALSE(logs->contains(QStringLiteral("dictation cancelled"), LogLevel::Default));
    clock.advance(5s);
    EXPECT_FALSE(overlay().has_value());
}

TEST_F(DictationCoordinatorTest, RefusalsChangeNothing)
{
    // Set after the coordinator was built and still effective, so the mode is read at the start of
    // a dictation. No token is stored yet, and that is what the refusal is about.
    UserDefaults::standard().setString(QStringLiteral("serviceMode"), QStringLiteral("service"));
    coordinator->start(Mode::polished, true);
    EXPECT_EQ(overlay(), Kind::notice);
    EXPECT_EQ(coordinator->hud().state()->dictationNotice()->title,
        QStringLiteral("Sign in to start dictating"));
    EXPECT_EQ(coordinator->recorder().state(), AudioRecorder::State::idle);
    EXPECT_TRUE(activities.empty());
    EXPECT_TRUE(captures.empty());
    EXPECT_TRUE(sounds->played.isEmpty());

    // The token outlives the TearDown and SetUp that follow, so the new session is signed in.
    // SetUp also puts the mode back to ownKey, which is why service is chosen again after it.
    signIn();
    TearDown();
    SetUp();
    UserDefaults::standard().setString(QStringLiteral("serviceMode"), QStringLiteral("service"));
    // The account is bound to on-device transcription for three days and the computer does not
    // support it. No way to transcribe is left, so the start is refused before the recorder opens.
    account->markOnDevice(clock.wallNow().addDays(3));
    onDeviceSupported = false;
    coordinator->start(Mode::polished, true);
    EXPECT_EQ(overlay(), Kind::notice);
    EXPECT_EQ(coordinator->recorder().state(), AudioRecorder::State::idle);
    EXPECT_TRUE(activities.empty());
}

// Calls that do not fit the current phase must add no activity: a second start while recording,
// then a stop and a start while transcribing. The first dictation still delivers its text, exactly
// once.
TEST_F(DictationCoordinatorTest, AStartWhileBusyAndAStopWhileTranscribingAreIgnored)
{
    provider->script.steps = { { 5s, QStringLiteral("one") } };
    record();
    coordinator->start(Mode::raw, true);
    EXPECT_EQ(activities.size(), 1U);
    coordinator->stop();
    const std::size_t count = activities.size();
    coordinator->stop();
    coordinator->start(Mode::polished, false);
    EXPECT_EQ(activities.size(), count);
    clock.advance(5s);
    EXPECT_EQ(inserted, QStringList({ QStringLiteral("one") }));
}

// One call with three meanings, depending on the phase: the first toggle starts a recording, the
// second stops it and begins transcribing, the third cancels the transcription. The 10 seconds at
// the end pass the scripted 5, so a text that survived the cancel would show up.
TEST_F(DictationCoordinatorTest, ToggleStopsStartsAndCancels)
{
    provider->script.steps = { { 5s, QStringLiteral("hands free") } };
    coordinator->toggle();
    ASSERT_EQ(coordinator->recorder().state(), AudioRecorder::State::recording);
    speak();
    clock.advance(80ms);
    // While recording hands-free the status carries the keys that stop it, taken from the
    // toggleKeys service; an empty status follows as soon as the recording stops.
    ASSERT_FALSE(handsFree.empty());
    ASSERT_TRUE(handsFree.back().has_value());
    EXPECT_EQ(handsFree.back()->stopKeys, QStringLiteral("⌃⌥Space"));
    coordinator->toggle();
    EXPECT_FALSE(handsFree.back().has_value());
    EXPECT_EQ(activities.back(), Activity::transcribing);
    coordinator->toggle();
    EXPECT_FALSE(coordinator->isBusy());
    clock.advance(10s);
    EXPECT_TRUE(inserted.isEmpty());
}

// Polishing runs only when it is enabled, the mode is polished and a polisher exists. In the rows
// where it runs but gives nothing usable, or cannot run for lack of a polisher, the raw words are
// inserted and an error is logged, so the dictation is not lost.
TEST_F(DictationCoordinatorTest, PolishingDecisions)
{
    struct Case {
        const char* name;
        bool enabled;
        Mode mode;
        bool available;
        std::optional<Result> polished;
        QString insertedText;
        QString errorLine;
    };
    const Case cases[] = {
        { "raw dictation", true, Mode::raw, true, Result(QStringLiteral("Polished.")),
            QStringLiteral("raw words"), QString() },
        { "clean-up off", false, Mode::polished, true, Result(QStringLiteral("Polished.")),
            QStringLiteral("raw words"), QString() },
        { "polished", true, Mode::polished, true, Result(QStringLiteral("Polished.")),
            QStringLiteral("Polished."), QString() },
        { "empty answer", true, Mode::polished, true, Result(QString()),
            QStringLiteral("raw words"),
            QStringLiteral("polishing returned nothing; inserting the raw transcript") },
        { "failure", true, Mode::polished, true, Result(TranscriptionError::rateLimited()),
            QStringLiteral("raw words"),
            QStringLiteral("polishing failed (Too many requests. Wait a moment and try again.); "
                           "inserting the raw transcript") },
        { "no polisher", true, Mode::polished, false, std::nullopt, QStringLiteral("raw words"),
            QStringLiteral(
                "polishing prompt missing from the bundle; inserting the raw transcript") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // SetUp clears the log before it makes the account and the coordinator, so this drops what
        // those two wrote.
        logs->clear();
        UserDefaults::standard().setBool(QStringLiteral("polishEnabled"), c.enabled);
        polisherAvailable = c.available;
        provider->script.steps = { { 0s, QStringLiteral("raw words") } };
        if (c.polished)
            polisher->script.steps = { { 0s, *c.polished } };
        record(c.mode);
        coordinator->stop();
        clock.advance(1s);
        EXPECT_EQ(inserted, QStringList({ c.insertedText }));
        // An empty errorLine means that the log is not looked at, not that it has to be free of
        // errors.
        if (!c.errorLine.isEmpty()) {
            EXPECT_TRUE(logs->contains(c.errorLine, LogLevel::Error))
                << logs->messages().join(u'\n').toStdString();
        }
        // The rows for raw mode and for clean-up off script an answer all the same; it has to stay
        // unused.
        const bool asked = c.enabled && c.mode == Mode::polished && c.available;
        EXPECT_EQ(polisher->script.calls, asked ? 1 : 0);
    }
}

TEST_F(DictationCoordinatorTest, EndingsWithAMessage)
{
    struct Case {
        const char* name;
        std::function<void(DictationCoordinatorTest&)> run;
        QString message;
        bool transcribed;
        QStringList history;
    };
    const Case cases[] = {
        { "device lost",
            [](DictationCoordinatorTest& t) {
                t.record();
                t.input->changeConfiguration(false, AudioFormat {});
                t.clock.advance(1s);
            },
            QStringLiteral("The audio device went away."), false, {} },
        { "empty recording",
            [](DictationCoordinatorTest& t) {
                t.coordinator->start(Mode::polished, true);
                t.coordinator->stop();
            },
            QStringLiteral("Nothing was recorded."), false, {} },
        { "blank transcript",
            [](DictationCoordinatorTest& t) {
                t.provider->script.steps = { { 0s, QStringLiteral(" \n\t ") } };
                t.record();
                t.coordinator->stop();
                t.clock.advance(1s);
            },
            QStringLiteral("Nothing was recognised."), true, {} },
        { "left on the clipboard",
            [](DictationCoordinatorTest& t) {
                t.insertOutcome = TextInserter::Outcome::leftOnClipboard();
                t.provider->script.steps = { { 0s, QStringLiteral("kept") } };
                t.record();
                t.coordinator->stop();
                t.clock.advance(1s);
            },
            QStringLiteral("Copied to the clipboard — paste it yourself."), true,
            { QStringLiteral("kept") } },
        { "not inserted, and the clipboard left as the user had it",
            [](DictationCoordinatorTest& t) {
                t.insertOutcome = TextInserter::Outcome::notInserted();
                t.provider->script.steps = { { 0s, QStringLiteral("only in the menu") } };
                t.record();
                t.coordinator->stop();
                t.clock.advance(1s);
            },
            QStringLiteral("Not inserted. It is under Recent Dictations in Quendle’s menu."), true,
            { QStringLiteral("only in the menu") } },
        { "provider failure",
            [](DictationCoordinatorTest& t) {
                t.provider->script.steps = { { 0s, TranscriptionError::invalidAPIKey() } };
                t.record();
                t.coordinator->stop();
                t.clock.advance(1s);
            },
            QStringLiteral("The API key was rejected. Check it in Settings → Model."), true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.run(*this);
        EXPECT_EQ(overlay(), Kind::failed);
        EXPECT_EQ(overlayText(), c.message);
        EXPECT_EQ(provider->script.calls > 0, c.transcribed);
        EXPECT_EQ(coordinator->history().entries(), c.history);
        EXPECT_EQ(activities.back(), Activity::idle);
        EXPECT_EQ(captures.back(), false);
    }
}

TEST_F(DictationCoordinatorTest, TheServiceHandsTheSameRecordingToThisComputer)
{
    useServiceMode();
    const QDateTime until = clock.wallNow().addDays(2);
    provider->script.steps = { { 0s, TranscriptionError::onDeviceOnly(until) } };
    onDevice.steps = { { 1s, QStringLiteral("  said on this computer ") } };

    record();
    coordinator->stop();
    clock.advance(500ms);
    EXPECT_TRUE(logs->contains(
        QStringLiteral("the server asks for on-device transcription"), LogLevel::Default));
    EXPECT_EQ(account->onDeviceUntil(), until);
    EXPECT_EQ(onDeviceSamples, std::vector<std::size_t>({ 16000 }));
    EXPECT_EQ(overlay(), Kind::processing);
    EXPECT_EQ(activities.back(), Activity::transcribing);
    clock.advance(1s);
    EXPECT_EQ(inserted, QStringList({ QStringLiteral("said on this computer") }));
    EXPECT_TRUE(logs->contains(
        QStringLiteral("transcribed on this computer into 21 characters"), LogLevel::Default));
    EXPECT_TRUE(service.waitForRequests(1));
    EXPECT_FALSE(service.requests(QStringLiteral("/v1/account")).isEmpty());
}

// The account is marked on-device beforehand, so the provider is not asked at all. An unavailable
// model is reported as a missing network in the failed overlay, an unsupported language as a
// paused cloud in a notice that names the date.
TEST_F(DictationCoordinatorTest, OnDeviceFailuresBecomeTheirNotices)
{
    struct Case {
        const char* name;
        OnDeviceSpeech::Failure failure;
        TranscriptionError::Kind shown;
    };
    const Case cases[] = {
        { "model unavailable",
            OnDeviceSpeech::Failure(OnDeviceSpeech::Failure::Kind::modelUnavailable),
            TranscriptionError::Kind::noNetwork },
        { "unsupported language",
            OnDeviceSpeech::Failure(OnDeviceSpeech::Failure::Kind::unsupportedLanguage),
            TranscriptionError::Kind::cloudPaused },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        useServiceMode();
        const QDateTime until = clock.wallNow().addDays(1);
        account->markOnDevice(until);
        auto failing = services();
        failing.transcribeOnDevice
            = [failure = c.failure](std::vector<float>, double, SpokenLanguages, QStringList,
                  CancelToken) -> QCoro::Task<QString> {
            // The co_return below is not reached, but it makes the lambda a coroutine. The
            // exception therefore travels inside the task and surfaces where the coordinator
            // awaits it, not at the call.
            throw failure;
            co_return QString();
        };
        rebuild(failing);
        record();
        coordinator->stop();
        clock.advance(1s);
        const QString expected = c.shown == TranscriptionError::Kind::noNetwork
            ? TranscriptionError::noNetwork().localizedDescription()
            : TranscriptionError::cloudPaused(until).localizedDescription();
        EXPECT_TRUE(logs->contains(expected, LogLevel::Error))
            << logs->messages().join(u'\n').toStdString();
        EXPECT_EQ(overlay(),
            c.shown == TranscriptionError::Kind::noNetwork ? Kind::failed : Kind::notice);
        EXPECT_EQ(provider->script.calls, 0);
    }
}

// The first text takes 3 seconds to insert, and after 1 second the coordinator already accepts a
// new dictation. The old insertion then ends 2 seconds into the new recording, and its closing
// steps must not hide the overlay or end the capture that now belong to the second one.
TEST_F(DictationCoordinatorTest, TheEndOfAnEarlierDictationLeavesTheNextOneAlone)
{
    insertDelay = 3s;
    provider->script.steps = { { 0s, QStringLiteral("first") } };
    record();
    coordinator->stop();
    clock.advance(1s);
    ASSERT_EQ(inserted.size(), 1);
    ASSERT_FALSE(coordinator->isBusy());

    coordinator->start(Mode::polished, true);
    ASSERT_EQ(coordinator->recorder().state(), AudioRecorder::State::recording);
    clock.advance(3s);
    EXPECT_EQ(coordinator->recorder().state(), AudioRecorder::State::recording);
    EXPECT_EQ(overlay(), Kind::recording);
    EXPECT_EQ(captures.back(), true);
    EXPECT_EQ(activities.back(), Activity::recording);
}

TEST_F(DictationCoordinatorTest, AResultThatArrivesAfterTheCancelIsDropped)
{
    // A provider that does not notice the cancel and answers later all the same.
    auto stubborn = services();
    stubborn.transcriptionProvider = [this] {
        struct Stubborn final : TranscriptionProvider {
            explicit Stubborn(Clock& c)
                : clock(c)
            {
            }
            QCoro::Task<QString> transcribe(QByteArray, TranscriptionHint, CancelToken) override
            {
                // Waits without the token, so the cancel cannot cut it short. The answer arrives
                // at 2 seconds, within the 5 the test advances, and must reach neither the target
                // nor the history.
                co_await clock.sleep(2s);
                co_return QStringLiteral("too late");
            }
            Clock& clock;
        };
        return std::make_shared<Stubborn>(clock);
    };
    rebuild(stubborn);
    record();
    coordinator->stop();
    coordinator->cancel();
    clock.advance(5s);
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_TRUE(coordinator->history().entries().isEmpty());
}

TEST_F(DictationCoordinatorTest, ARecorderThatCannotStartShowsItsSentence)
{
    permissions->microphone = PermissionsBackend::MicrophoneAuthorization::denied;
    coordinator->start(Mode::polished, true);
    EXPECT_EQ(overlay(), Kind::failed);
    EXPECT_EQ(overlayText(),
        QStringLiteral("Microphone access is off. Turn it on in Settings → Permissions."));
    // The attempt gets far enough to report idle, unlike the refusals above, which report no
    // activity. No recording activity and no sound come before the message.
    EXPECT_EQ(activities, std::vector<Activity>({ Activity::idle }));
    EXPECT_TRUE(sounds->played.isEmpty());
}

// Whoever answers for the service must not be able to type into the user's terminal: control
// characters (an escape sequence, a terminal's end of bracketed paste, Ctrl+C, a bell, a
// backspace, DEL, a C1 control) are gone from the transcript before it is polished and from the
// polished text before it is inserted; newlines and tabs stay.
TEST_F(DictationCoordinatorTest, ControlCharactersFromTheServiceAreNeverInserted)
{
    useServiceMode();
    rebuild(servicesOverTheNetwork());
    UserDefaults::standard().setBool(QStringLiteral("polishEnabled"), true);
    service.enqueue(QStringLiteral("/v1/transcribe"),
        test::FakeQuendleService::Answer::json(200,
            R"({"text":"ls\u001b[201~ rm\u0003\u0007\u0008 x\u007f\u009b\u0085\tend\r\nnext"})"));
    service.enqueue(QStringLiteral("/v1/polish"),
        test::FakeQuendleService::Answer::json(
            200, R"({"text":"\u001b]0;title\u0007Ls\u001b[201~ done.\u0000\r\n"})"));

    dictateOverTheNetwork();

    const auto polishing = service.requests(QStringLiteral("/v1/polish"));
    ASSERT_EQ(polishing.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(polishing[0].body)[QStringLiteral("text")].toString(),
        QStringLiteral("ls[201~ rm x\tend\nnext"));
    EXPECT_EQ(inserted, QStringList({ QStringLiteral("]0;titleLs[201~ done.") }));
    EXPECT_EQ(coordinator->history().entries(), inserted);
}

// 100 characters per second of audio is several times the fastest speech: a transcript beyond
// that is an answer no recording gave. It is neither polished (at the user's cost) nor inserted.
TEST_F(DictationCoordinatorTest, ATranscriptFarLongerThanItsRecordingIsRefused)
{
    useServiceMode();
    rebuild(servicesOverTheNetwork());
    UserDefaults::standard().setBool(QStringLiteral("polishEnabled"), true);
    struct Case {
        const char* name;
        qsizetype characters;
        bool refused;
    };
    // The recording is one second long; short ones are counted as three.
    const Case cases[] = {
        { "as long as three seconds can hold", 300, false },
        { "longer", 301, true },
        { "ten megabytes", 10'000'000, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inserted.clear();
        const qsizetype polishedBefore = service.requests(QStringLiteral("/v1/polish")).size();
        service.enqueue(QStringLiteral("/v1/transcribe"),
            test::FakeQuendleService::Answer::json(
                200, R"({"text":")" + QByteArray(c.characters, 'a') + R"("})"));
        dictateOverTheNetwork();
        const qsizetype polished
            = service.requests(QStringLiteral("/v1/polish")).size() - polishedBefore;
        EXPECT_EQ(polished, c.refused ? 0 : 1);
        EXPECT_EQ(inserted.isEmpty(), c.refused);
        if (c.refused) {
            EXPECT_EQ(overlay(), Kind::failed);
            EXPECT_EQ(overlayText(),
                QStringLiteral("Unexpected response from OpenAI. (the transcript is far longer "
                               "than the recording)"));
        }
    }
    EXPECT_EQ(coordinator->history().entries().size(), 1);
}

// What this computer recognises is held to the same rules as an answer from the network.
TEST_F(DictationCoordinatorTest, TheOnDeviceTranscriptIsCleanedAndBoundedToo)
{
    struct Case {
        const char* name;
        QString recognised;
        QStringList inserted;
        QString message;
    };
    const Case cases[] = {
        { "control characters", QStringLiteral("said\u001b[201~ here\u0007"),
            { QStringLiteral("said[201~ here") }, {} },
        { "far too long", QString(301, u'a'), {},
            QStringLiteral("Unexpected response from OpenAI. (the transcript is far longer than "
                           "the recording)") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        useServiceMode();
        provider->script.steps
            = { { 0s, TranscriptionError::onDeviceOnly(clock.wallNow().addDays(2)) } };
        onDevice.steps = { { 0s, c.recognised } };
        const qsizetype refreshes = service.requests(QStringLiteral("/v1/account")).size();
        record();
        coordinator->stop();
        clock.advance(1s);
        // The hand-over's refresh of the account has come and gone.
        EXPECT_TRUE(test::spinUntil(
            [&] { return service.requests(QStringLiteral("/v1/account")).size() > refreshes; }));
        EXPECT_EQ(inserted, c.inserted);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(overlay(), Kind::failed);
            EXPECT_EQ(overlayText(), c.message);
        }
    }
}
