// The last mile of a dictation, from the key's release to the text in another program's window,
// step by step, for both modes: service mode over plain HTTP to a local Quendle service, and
// own-key mode with clean-up over TLS to a local OpenAI (its certificate made for this run by a
// test authority). Everything is the program's own: the coordinator with its live services, the
// microphone on the test session's sound server, the keyring, the overlay, the real clipboard,
// XTest and AT-SPI, against a target window that stamps the moment its text changes. The servers
// answer at once, on a thread of their own, and stamp what they receive and send.
//
// Prints the median (and the 90th percentile) of every step over the runs, in milliseconds, and
// asserts nothing. Run it under the test services:
//     scripts/with-test-services.sh build/bench/bench_dictation_last_mile [runs]
#include "Account/AccountSession.h"
#include "Account/ServiceMode.h"
#include "Dictation/DictationCoordinator.h"
#include "Platform/Audio/AudioInputBackend.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Security/KeychainStore.h"
#include "Transcription/OpenAITranscriptionClient.h"
#include "servers/ScriptedHttpServer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace quendle;
using namespace quendle::test;
using namespace std::chrono_literals;

namespace {

using Nanoseconds = std::chrono::nanoseconds;

Nanoseconds now()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

double milliseconds(Nanoseconds duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

const QString transcript = QStringLiteral("Send the quarterly report before Friday.");
const QString polishedText = QStringLiteral("Send the quarterly report before Friday!");
// How long each recording runs: the step after it does not depend on it.
constexpr double recordingSeconds = 0.4;
constexpr int defaultRuns = 15;

// Runs the event loop, blocking while nothing happens, until `condition` holds.
template <typename Condition> bool waitFor(Condition condition, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    QTimer wake;
    wake.start(20);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void fail(const char* what)
{
    std::fprintf(stderr, "dictation_last_mile: %s\n", what);
    std::exit(1);
}

// The microphone of the desktop, with the moment its capture ended noted: then the recorder
// holds the recording.
class StampedInput final : public AudioInputBackend {
public:
    explicit StampedInput(std::shared_ptr<AudioInputBackend> real)
        : m_real(std::move(real))
    {
        connect(m_real.get(), &AudioInputBackend::configurationChanged, this,
            &AudioInputBackend::configurationChanged);
    }
    bool hasDefaultInputDevice() override { return m_real->hasDefaultInputDevice(); }
    AudioFormat inputFormat() override { return m_real->inputFormat(); }
    std::optional<QString> startCapture(
        const AudioFormat& format, int framesPerBlock, Tap tap) override
    {
        return m_real->startCapture(format, framesPerBlock, std::move(tap));
    }
    void stopCapture() override
    {
        m_real->stopCapture();
        stoppedAt = now();
    }
    bool isCapturing() const override { return m_real->isCapturing(); }
    std::optional<QString> failureToAnswer() const override { return m_real->failureToAnswer(); }

    Nanoseconds stoppedAt {};

private:
    std::shared_ptr<AudioInputBackend> m_real;
};

// The local servers, on a thread of their own so that they receive and answer whatever the
// program's main thread is doing.
class Servers {
public:
    explicit Servers(const QSslConfiguration& tls)
    {
        m_thread.setObjectName(QStringLiteral("servers"));
        m_thread.start();
        m_context.moveToThread(&m_thread);
        onThread([&] {
            m_service = std::make_unique<ScriptedHttpServer>();
            m_service->setFallback(ScriptedAnswer::json(200, textAnswer(transcript)));
            m_openAI = std::make_unique<ScriptedHttpServer>(tls);
        });
    }
    ~Servers()
    {
        onThread([&] {
            m_service.reset();
            m_openAI.reset();
        });
        m_thread.quit();
        m_thread.wait();
    }

    QUrl serviceURL()
    {
        QUrl url;
        onThread([&] { url = m_service->baseUrl(); });
        return url;
    }
    QUrl openAIURL()
    {
        QUrl url;
        onThread([&] { url = m_openAI->baseUrl(); });
        return url;
    }
    void scriptOpenAI()
    {
        onThread([&] {
            m_openAI->enqueue(ScriptedAnswer::json(200, textAnswer(transcript)));
            m_openAI->enqueue(ScriptedAnswer::json(200, chatAnswer(polishedText)));
        });
    }
    QList<RecordedRequest> requests(bool openAI)
    {
        QList<RecordedRequest> requests;
        onThread([&] { requests = (openAI ? m_openAI : m_service)->requests(); });
        return requests;
    }

private:
    static QByteArray textAnswer(const QString& text)
    {
        return R"({"text":")" + text.toUtf8() + R"("})";
    }
    static QByteArray chatAnswer(const QString& text)
    {
        return R"({"choices":[{"message":{"role":"assistant","content":")" + text.toUtf8()
            + R"("}}]})";
    }
    template <typename Body> void onThread(Body body)
    {
        QMetaObject::invokeMethod(&m_context, body, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_context;
    std::unique_ptr<ScriptedHttpServer> m_service;
    std::unique_ptr<ScriptedHttpServer> m_openAI;
};

// A certificate authority made for this run, the OpenAI server's certificate for 127.0.0.1
// signed by it, and the program's TLS trusting it besides the system's authorities.
class TestAuthority {
public:
    TestAuthority()
    {
        const QString ca = path("ca"), server = path("server");
        QFile extensions(path("server.ext"));
        if (!extensions.open(QIODevice::WriteOnly))
            fail("cannot write the certificate extensions");
        extensions.write("subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n"
                         "basicConstraints=critical,CA:FALSE\n");
        extensions.close();
        const QStringList ecKey { QStringLiteral("-newkey"), QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
            QStringLiteral("-nodes") };
        openssl(QStringList { QStringLiteral("req"), QStringLiteral("-x509") } + ecKey
            + QStringList { QStringLiteral("-keyout"), ca + ".key", QStringLiteral("-out"),
                ca + ".crt", QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                QStringLiteral("/CN=Quendle benchmark authority"), QStringLiteral("-addext"),
                QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                QStringLiteral("keyUsage=critical,keyCertSign") });
        openssl(QStringList { QStringLiteral("req") } + ecKey
            + QStringList { QStringLiteral("-keyout"), server + ".key", QStringLiteral("-out"),
                server + ".csr", QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1") });
        openssl({ QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
            server + ".csr", QStringLiteral("-CA"), ca + ".crt", QStringLiteral("-CAkey"),
            ca + ".key", QStringLiteral("-CAcreateserial"), QStringLiteral("-days"),
            QStringLiteral("2"), QStringLiteral("-extfile"), path("server.ext"),
            QStringLiteral("-out"), server + ".crt" });

        const auto authority = QSslCertificate::fromPath(ca + ".crt");
        const auto certificate = QSslCertificate::fromPath(server + ".crt");
        QFile keyFile(server + ".key");
        if (authority.isEmpty() || certificate.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
            fail("the test authority could not be made");
        const QSslKey key(&keyFile, QSsl::Ec);

        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        trusted.addCaCertificates(authority);
        QSslConfiguration::setDefaultConfiguration(trusted);

        m_serverSide = QSslConfiguration::defaultConfiguration();
        m_serverSide.setLocalCertificateChain(certificate + authority);
        m_serverSide.setPrivateKey(key);
        m_serverSide.setPeerVerifyMode(QSslSocket::VerifyNone);
    }

    const QSslConfiguration& serverSide() const { return m_serverSide; }

private:
    QString path(const QString& name) const { return m_folder.filePath(name); }
    static void openssl(const QStringList& arguments)
    {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral("openssl"), arguments);
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
            std::fputs(tool.readAll().constData(), stderr);
            fail("openssl failed");
        }
    }

    QTemporaryDir m_folder;
    QSslConfiguration m_serverSide;
};

// A helper program of the tests on the test session's X server and accessibility bus.
class Helper {
public:
    Helper(const QString& name, const QStringList& arguments)
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(QUENDLE_BENCH_TARGETS "/") + name, arguments);
    }
    ~Helper()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    std::optional<QByteArray> nextLine(std::chrono::milliseconds limit = 15s)
    {
        if (!waitFor([&] { return m_process.canReadLine(); }, limit))
            return std::nullopt;
        return m_process.readLine().trimmed();
    }

private:
    QProcess m_process;
};

void nameActiveWindow(Window window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        fail("no X display");
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    XChangeProperty(display, DefaultRootWindow(display), active, XA_WINDOW, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&window), 1);
    XCloseDisplay(display);
}

// The window the text goes to, focused and named the active window of the desktop, as a window
// manager would after the user clicked it.
class Target {
public:
    Target()
        : m_helper(QStringLiteral("insertion_target"),
            { m_folder.filePath(QStringLiteral("received.txt")), QStringLiteral("--stamps") })
    {
        const auto window = m_helper.nextLine();
        if (!window)
            fail("the target window did not show");
        const QString id = QString::fromLatin1(*window);
        QProcess::execute(QStringLiteral("xdotool"),
            { QStringLiteral("windowfocus"), QStringLiteral("--sync"), id });
        nameActiveWindow(Window(window->toULong()));
        if (m_helper.nextLine() != QByteArray("active"))
            fail("the target window did not take the focus");
    }

    // When its text next changed.
    std::optional<Nanoseconds> nextChange()
    {
        const auto line = m_helper.nextLine();
        if (!line || !line->startsWith("text "))
            return std::nullopt;
        return Nanoseconds(line->mid(5).toLongLong());
    }

private:
    QTemporaryDir m_folder;
    Helper m_helper;
};

struct Probe {
    Nanoseconds insertBegan {};
    Nanoseconds insertEnded {};
};

QCoro::Task<TextInserter::Outcome> stampedInsert(
    std::function<QCoro::Task<TextInserter::Outcome>(QString, CancelToken)> insert, QString text,
    CancelToken token, Probe* probe)
{
    probe->insertBegan = now();
    const TextInserter::Outcome outcome = co_await insert(std::move(text), std::move(token));
    probe->insertEnded = now();
    co_return outcome;
}

using Steps = std::map<int, std::vector<double>>;
constexpr int releaseToUpload = 100;
constexpr int answerToText = 101;

struct Mode {
    const char* title;
    bool ownKey;
    std::vector<const char*> steps;
};

class Bench {
public:
    Bench()
        : m_servers(m_authority.serverSide())
    {
        qputenv(QUENDLE_OPENAI_BASE_URL_VARIABLE, m_servers.openAIURL().toString().toUtf8());
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setString(QStringLiteral("serverURL"), m_servers.serviceURL().toString());
        const KeychainStore keychain;
        keychain.save(QStringLiteral("bench-device-token"), KeychainStore::Account::deviceToken);
        keychain.save(QStringLiteral("sk-bench-key"), KeychainStore::Account::openAIKey);

        auto input = std::make_shared<StampedInput>(AudioInputBackend::makeDefault());
        m_input = input.get();
        DictationCoordinator::Services services = DictationCoordinator::Services::live();
        services.insert
            = [real = services.insert, probe = &m_probe](QString text, CancelToken token) {
                  return stampedInsert(real, std::move(text), std::move(token), probe);
              };
        m_coordinator
            = std::make_unique<DictationCoordinator>(std::make_unique<AudioRecorder>(input),
                std::make_unique<OverlayHUD>(), AccountSession::shared(), std::move(services));
        // The session learns of the token from the keyring, which answers on a thread of its own.
        if (!waitFor([] { return AccountSession::shared().isSignedIn(); }, 10s))
            fail("the account session does not see the stored token");
    }

    // One dictation; false when it did not reach the target.
    bool dictate(const Mode& mode, Steps& steps)
    {
        Helper owner(QStringLiteral("clipboard_owner"), { QStringLiteral("--text") });
        if (owner.nextLine() != QByteArray("owned"))
            fail("the clipboard owner did not take the clipboard");
        if (mode.ownKey)
            m_servers.scriptOpenAI();
        const qsizetype before = m_servers.requests(mode.ownKey).size();
        m_probe = {};

        m_coordinator->start(DictationCoordinator::Mode::polished, true);
        if (m_coordinator->recorder().state() != AudioRecorder::State::recording)
            fail("the recording did not start");
        // The sound server may take a moment to deliver the first block.
        waitFor([&] { return m_coordinator->recorder().duration() >= recordingSeconds; }, 10s);
        const Nanoseconds released = now();
        m_coordinator->stop();
        const auto changed = m_target.nextChange();
        const bool ended = waitFor(
            [&] { return m_probe.insertEnded.count() > 0 && !m_coordinator->isBusy(); }, 30s);
        const QList<RecordedRequest> requests = m_servers.requests(mode.ownKey).mid(before);
        if (!changed || !ended || requests.size() != (mode.ownKey ? 2 : 1))
            return false;

        const RecordedRequest& upload = requests.first();
        const RecordedRequest& last = requests.last();
        // The program's own time only: what the server does with a request is left out.
        std::vector<std::pair<Nanoseconds, Nanoseconds>> spans { { released, m_input->stoppedAt },
            { m_input->stoppedAt, upload.firstByteAt } };
        if (mode.ownKey)
            spans.push_back({ upload.answeredAt, last.firstByteAt });
        spans.push_back({ last.answeredAt, m_probe.insertBegan });
        spans.push_back({ m_probe.insertBegan, *changed });
        for (size_t step = 0; step < spans.size(); ++step)
            steps[int(step)].push_back(milliseconds(spans[step].second - spans[step].first));
        steps[releaseToUpload].push_back(milliseconds(upload.firstByteAt - released));
        steps[answerToText].push_back(milliseconds(*changed - last.answeredAt));
        return true;
    }

    void run(const Mode& mode, int runs)
    {
        ServiceMode::store(mode.ownKey ? ServiceMode::ownKey : ServiceMode::service);
        UserDefaults::standard().setBool(QStringLiteral("polishEnabled"), mode.ownKey);
        Steps steps;
        int failed = 0;
        // The first dictation of a mode warms what a running program has warm; it is not counted.
        Steps warmUp;
        dictate(mode, warmUp);
        for (int run = 0; run < runs; ++run) {
            if (!dictate(mode, steps))
                ++failed;
        }
        print(mode, steps, runs - failed, failed);
    }

private:
    static double percentile(std::vector<double> values, double fraction)
    {
        std::sort(values.begin(), values.end());
        const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
        return values[index];
    }

    static void print(const Mode& mode, const Steps& steps, int counted, int failed)
    {
        std::printf("\n%s: %d dictations", mode.title, counted);
        if (failed)
            std::printf(" (%d did not reach the target and are left out)", failed);
        std::printf("\n  %-52s %9s %9s\n", "step", "median", "p90");
        const auto line = [&](const char* name, int key) {
            const auto found = steps.find(key);
            if (found == steps.end() || found->second.empty())
                return;
            std::printf("  %-52s %6.2f ms %6.2f ms\n", name, percentile(found->second, 0.5),
                percentile(found->second, 0.9));
        };
        for (size_t step = 0; step < mode.steps.size(); ++step)
            line(mode.steps[step], int(step));
        line("= key release → upload's first byte", releaseToUpload);
        line("= last answer → text in the target", answerToText);
        std::fflush(stdout);
    }

    TestAuthority m_authority;
    Servers m_servers;
    Target m_target;
    StampedInput* m_input = nullptr;
    Probe m_probe;
    std::unique_ptr<DictationCoordinator> m_coordinator;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QUENDLE_TEST_SESSION"))
        fail("run it under scripts/with-test-services.sh, which it stores a key and a token in");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultRuns;

    {
        Bench bench;
        std::printf(
            "The last mile of a dictation, medians of %d runs (machine load varies: compare "
            "medians, not single runs)\n",
            runs);
        bench.run(
            { "service mode, plain HTTP, no clean-up", false,
                { "key release → recording in hand", "recording in hand → upload's first byte",
                    "transcript answered → insertion begins",
                    "insertion begins → text in the target" } },
            runs);
        bench.run(
            { "own-key mode with clean-up, TLS", true,
                { "key release → recording in hand", "recording in hand → upload's first byte",
                    "transcription answered → polish request's first byte",
                    "polish answered → insertion begins",
                    "insertion begins → text in the target" } },
            runs);
    }
    // The shared sound player outlives the application object, whose destruction it needs
    // first: leave without running the static destructors.
    std::fflush(stdout);
    std::_Exit(0);
}
