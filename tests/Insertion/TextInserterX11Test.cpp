/*
 * Runs the text inserter against a live X session, with real clipboard, key posting and
 * accessibility objects and with helper programs as the other side. A test starts a target window,
 * which prints its window id, gets the focus and reports itself active. The test then inserts text
 * and polls the file into which the target writes what it received. Afterwards a separate process
 * reads the clipboard, to show what the insertion left there. A second fixture adds a running
 * hotkey watch and checks that the keys of a paste do not come back as hotkey events.
 */
#include "App/AppDelegate.h"
#include "Hotkeys/HotkeyManager.h"
#include "Insertion/TextInserter.h"
#include "Platform/Accessibility/AtspiFocusedElement.h"
#include "Platform/Application/ApplicationActivation.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keyboard/XTestPasteKeystroke.h"
#include "Platform/Pasteboard/X11Pasteboard.h"
#include "Platform/Power/SystemWake.h"
#include "Platform/Workspace/X11FrontmostApplication.h"
#include "Support/Text.h"
#include "fakes/CapturingLogSink.h"
#include "support/TaskWait.h"
#include "support/TestSupport.h"
#include "support/XTestKeyboard.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <qcoro/qcorotask.h>

using namespace quendle;
using namespace quendle::test;

namespace {

using Outcome = TextInserter::Outcome;
using Method = TextInserter::Method;

// In milliseconds. It bounds the wait for a helper's line and also the waits for received text and
// for the clipboard reader.
constexpr int startTimeoutMs = 15000;

// Lines, an em dash, an emoji with a skin tone, Hebrew and Arabic.
const QString dictated = QStringLiteral(
    "First line\nsecond line — 👍🏽 done.\nשלום עולם, مرحبا بالعالم\n");

// A helper program of the tests, started with Qt on the test session's X server and on its
// accessibility bus.
class Helper {
public:
    explicit Helper(const QString& name, const QStringList& arguments = {})
    {
        // Starts from the session's own variables, so the helper finds the same display and bus;
        // the two inserted ones override what was set before.
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        // Errors go straight to the test's output, while standard output stays apart for nextLine
        // to read.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(binaryPath(QStringLiteral("tests/") + name), arguments);
    }
    ~Helper()
    {
        // The helper is ended by force, and the wait of at most five seconds lets it disappear
        // before the test opens its next window.
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // The next line it prints, read while our own event loop keeps serving the clipboard.
    QByteArray nextLine()
    {
        // A timeout marks the test as failed but does not stop it: the line returned may then be
        // empty or incomplete, which is why callers check its content.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_process.canReadLine(); }, startTimeoutMs));
        return m_process.readLine().trimmed();
    }

private:
    QProcess m_process;
};

// The window of insertion_target (or its GTK twin), focused the way a user's click would.
class Target {
public:
    // Returns once the helper has reported its window active, so an insertion right after
    // construction has a focused target. The helper's first argument is the file it writes to, and
    // extra options follow it.
    explicit Target(
        const QStringList& extra = {}, const QString& program = QStringLiteral("insertion_target"))
        : m_output(m_folder.filePath(QStringLiteral("received.txt")))
        , m_helper(program, QStringList { m_output } + extra)
    {
        // The first line is the window's id, passed on to xdotool as it was printed.
        const QByteArray window = m_helper.nextLine();
        EXPECT_FALSE(window.isEmpty()) << "the target window did not show";
        // With --sync xdotool exits after the focus has moved. The call blocks until then, and its
        // exit code 0 means success.
        EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                      { QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                          QString::fromLatin1(window) }),
            0);
        // Focus at the X server is not enough: the toolkit has to notice it too, and this second
        // line is the helper's word for that.
        EXPECT_EQ(m_helper.nextLine(), QByteArray("active"));
    }

    // Reads the file anew at each call. A file that cannot be opened gives a null string, which
    // means nothing has arrived yet.
    QString received() const
    {
        QFile file(m_output);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Compares the whole content, so a half-written text keeps the wait going and surplus text
    // makes it time out. An empty expected text would match at once, because a null QString equals
    // an empty one.
    bool waitToReceive(const QString& text) const
    {
        return QTest::qWaitFor([&] { return received() == text; }, startTimeoutMs);
    }

private:
    // The order of these three matters: the path is built from the folder, and the helper is
    // started with the path. In reverse, the helper ends before its folder is deleted.
    QTemporaryDir m_folder;
    QString m_output;
    Helper m_helper;
};

// Returns the bytes of the first representation of that type, going through the items in order. An
// absent type gives a marker instead of empty bytes, so a lost format can be told from an empty
// one.
QByteArray rawRepresentation(const QList<PasteboardItem>& items, const QString& type)
{
    for (const auto& item : items) {
        for (const auto& [name, data] : item.representations) {
            if (name == type)
                return data;
        }
    }
    return QByteArrayLiteral("<missing>");
}

// For formats that hold UTF-8 text; binary ones are compared through rawRepresentation.
QString representation(const QList<PasteboardItem>& items, const QString& type)
{
    return QString::fromUtf8(rawRepresentation(items, type));
}

// What another program would paste now: the clipboard's text, read by a process of its own.
QString textPastedElsewhere()
{
    // The clipboard may belong to this very process, which must answer the reader's request from
    // its event loop. A blocking waitForFinished would leave the reader without an answer, so the
    // wait polls the state while events are served.
    QProcess reader;
    reader.start(binaryPath(QStringLiteral("tests/print_clipboard")));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, startTimeoutMs));
    return QString::fromUtf8(reader.readAllStandardOutput());
}

// Takes the fallback settings and replaces the order of methods and the restore delay. With a
// single method in the order there is no second path that could hide its failure.
InsertionConfiguration configuration(std::vector<Method> order)
{
    auto configuration = InsertionConfiguration::fallback();
    configuration.order = std::move(order);
    // Long enough for a busy machine's target to ask for the text before it is taken back.
    configuration.clipboardRestoreDelay = 2.0;
    return configuration;
}

// Shares one accessibility element between the keystroke and the inserter, and a test asks that
// same element for the role of the focused field.
class TextInserterX11Test : public testing::Test {
protected:
    // Turns the asynchronous insertion into a plain call by running the event loop until the
    // coroutine ends. The closure and its references must outlive the coroutine, and they do
    // because waitFor blocks within the same expression.
    Outcome insert(const QString& text, const InsertionConfiguration& configuration)
    {
        std::optional<Outcome> outcome;
        QCoro::waitFor([&]() -> QCoro::Task<> {
            const Outcome result = co_await inserter.insert(text, configuration);
            outcome = result;
        }());
        // Throws if the coroutine ended without storing an outcome.
        return outcome.value();
    }

    // Declared first, so the capture begins before the objects below are built and ends after they
    // are gone.
    ScopedLogCapture logs;
    std::shared_ptr<X11Pasteboard> pasteboard = std::make_shared<X11Pasteboard>();
    std::shared_ptr<AtspiFocusedElement> element = std::make_shared<AtspiFocusedElement>();
    std::shared_ptr<XTestPasteKeystroke> keystroke = std::make_shared<XTestPasteKeystroke>(element);
    TextInserter inserter { pasteboard, keystroke, element };
};

TEST_F(TextInserterX11Test, PasteLandsTheExactTextAndEveryFormatOfTheClipboardComesBack)
{
    Helper owner(QStringLiteral("clipboard_owner"));
    // Waiting for this line makes sure the other process owns the clipboard before its formats are
    // recorded.
    ASSERT_EQ(owner.nextLine(), QByteArray("owned"));
    const auto before = QCoro::waitFor(pasteboard->items());
    ASSERT_EQ(before.size(), 1);
    ASSERT_EQ(
        rawRepresentation(before, QStringLiteral("application/x-quendle-note")).size(), 300000)
        << "a large format arrives in chunks";
    Target target;
    std::vector<SyntheticKey> posted;
    // Assigns instead of appending, so the list holds the keys of the latest post. It refers to a
    // local variable, so nothing may be posted through this fixture after the test body ends.
    keystroke->aboutToPost = [&](const std::vector<SyntheticKey>& keys) { posted = keys; };

    const Outcome outcome = insert(dictated, configuration({ Method::clipboard }));

    EXPECT_EQ(outcome, Outcome::inserted(Method::clipboard));
    EXPECT_TRUE(target.waitToReceive(dictated)) << target.received().toStdString();
    EXPECT_EQ(posted.size(), 4u) << "Control and V, pressed and let go";
    const auto after = QCoro::waitFor(pasteboard->items());
    EXPECT_EQ(
        representation(after, QStringLiteral("UTF8_STRING")), QStringLiteral("copied before"));
    EXPECT_EQ(
        representation(after, QStringLiteral("text/html")), QStringLiteral("<b>copied before</b>"));
    EXPECT_EQ(rawRepresentation(after, QStringLiteral("image/png")),
        rawRepresentation(before, QStringLiteral("image/png")));
    EXPECT_EQ(rawRepresentation(after, QStringLiteral("application/x-quendle-note")),
        rawRepresentation(before, QStringLiteral("application/x-quendle-note")));
    // The checks above ask our own pasteboard object; this one proves that another program gets
    // the old text as well.
    EXPECT_EQ(textPastedElsewhere(), QStringLiteral("copied before"));
    const auto characters = text::characterCount(dictated);
    // The hold time depends on the text's length, so the expected value comes from the same
    // calculation. The log shows two decimals: 2 seconds would read 2.00s.
    const double hold = configuration({}).restoreDelay(characters);
    EXPECT_TRUE(logs->contains(QStringLiteral("pasted %1 characters, held the clipboard for %2s")
                                   .arg(characters)
                                   .arg(hold, 0, 'f', 2),
        LogLevel::Default))
        << logs->messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TextInserterX11Test, ATerminalGetsControlShiftV)
{
    // Here the earlier content belongs to this process, unlike the test above where another
    // program owned it.
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    Target target({ QStringLiteral("--terminal") });
    // Checked before the paste, so that wrong keys later on cannot be blamed on a target that did
    // not show up as a terminal.
    ASSERT_EQ(element->role(fromSeconds(2)), QStringLiteral("terminal"));
    std::vector<SyntheticKey> posted;
    keystroke->aboutToPost = [&](const std::vector<SyntheticKey>& keys) { posted = keys; };

    EXPECT_EQ(insert(QStringLiteral("ls -la"), configuration({ Method::clipboard })),
        Outcome::inserted(Method::clipboard));

    EXPECT_TRUE(target.waitToReceive(QStringLiteral("ls -la"))) << target.received().toStdString();
    // Three keys down and up make 3 * 2 = 6 events, against 2 * 2 = 4 for the ordinary paste.
    EXPECT_EQ(posted.size(), 6u) << "Control, Shift and V, pressed and let go";
    EXPECT_EQ(textPastedElsewhere(), QStringLiteral("mine"));
}

TEST_F(TextInserterX11Test, AccessibilityReplacesTheSelectionThroughAtspi)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    Target target({ QStringLiteral("--select"), QStringLiteral("replace me") });
    EXPECT_EQ(element->role(fromSeconds(2)), QStringLiteral("text"));

    const Outcome outcome = insert(dictated, configuration({ Method::accessibility }));

    EXPECT_EQ(outcome, Outcome::inserted(Method::accessibility));
    // The content must equal the dictated text exactly, so a leftover of the selected words would
    // fail here.
    EXPECT_TRUE(target.waitToReceive(dictated)) << target.received().toStdString();
    // This path has to leave the clipboard as it was.
    EXPECT_EQ(textPastedElsewhere(), QStringLiteral("mine"));
}

TEST_F(TextInserterX11Test, GtkFieldsTakeThePasteAndTheAtspiInsertion)
{
    const QString gtk = QStringLiteral("gtk_insertion_target");
    {
        // The inner scope ends the first window before the second one opens, so the two do not
        // compete for the focus.
        Target target({}, gtk);
        EXPECT_EQ(insert(dictated, configuration({ Method::clipboard })),
            Outcome::inserted(Method::clipboard));
        EXPECT_TRUE(target.waitToReceive(dictated)) << target.received().toStdString();
    }
    Target target({ QStringLiteral("--select"), QStringLiteral("replace me") }, gtk);
    EXPECT_EQ(element->role(fromSeconds(2)), QStringLiteral("text"));
    EXPECT_EQ(insert(dictated, configuration({ Method::accessibility })),
        Outcome::inserted(Method::accessibility));
    EXPECT_TRUE(target.waitToReceive(dictated)) << target.received().toStdString();
}

TEST_F(TextInserterX11Test, WithNothingFocusedThePasteIsPostedAndAccessibilityFails)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    // These two checks establish the premise: neither accessibility nor the window system reports
    // anything in front.
    EXPECT_EQ(element->role(fromSeconds(1)), std::nullopt);
    EXPECT_EQ(X11FrontmostApplication().identifier(), std::nullopt);

    auto quick = configuration({ Method::clipboard });
    // No target will ask for the text, so the hold is cut from 2.0 seconds to 0.1.
    quick.clipboardRestoreDelay = 0.1;
    // The outcome says that the keys were posted, not that somebody took the text, and the old
    // clipboard still comes back.
    EXPECT_EQ(insert(QStringLiteral("nowhere"), quick), Outcome::inserted(Method::clipboard));
    EXPECT_EQ(textPastedElsewhere(), QStringLiteral("mine"));

    // Accessibility is the sole method here, so its failure ends with the text left on the
    // clipboard in place of the earlier content.
    EXPECT_EQ(insert(QStringLiteral("nowhere"), configuration({ Method::accessibility })),
        Outcome::leftOnClipboard());
    EXPECT_EQ(textPastedElsewhere(), QStringLiteral("nowhere"));
    EXPECT_TRUE(logs->contains(
        QStringLiteral("insertion via accessibility did not work, trying the next path"),
        LogLevel::Error));
}

// The program's own wiring from the paste to the keyboard watch, with a binding on Control, the
// key every paste presses, and F5 to mark how far the watch has come.
class OwnPasteX11Test : public TextInserterX11Test {
protected:
    // Bindings, event handler and the paste's hook are set before the watch starts. The set-up
    // then types F5 until the watch answers, up to ten times, and drops the events this produced.
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isConnected());
        const ModifierKey controlLeft { ModifierKey::Kind::control, ModifierKey::Side::left };
        // A binding without a key: pressing left Control alone engages it, which is what makes a
        // paste able to trigger it.
        hotkeys.set(
            Hotkey(std::nullopt, { controlLeft }, Hotkey::Trigger::holdModifier, true, false),
            HotkeyAction::dictatePushToTalk);
        hotkeys.set(Hotkey(macF5, {}, Hotkey::Trigger::press, false), HotkeyAction::dictateToggle);
        hotkeys.onEvent = [this](const HotkeyEvent& event) { events.push_back(event); };
        AppDelegate::skipOwnPaste(*keystroke, hotkeys);
        hotkeys.start();
        ASSERT_TRUE(hotkeys.isRunning());
        // An F5 typed before the tap thread watches goes unseen.
        for (int attempt = 0; attempt < 10 && !sawF5(); ++attempt)
            keyboard.tap(xF5);
        ASSERT_TRUE(sawF5());
        events.clear();
    }

    // The handler writes to events, which is destroyed before hotkeys because it is declared
    // later, so the watch has to stop here.
    void TearDown() override { hotkeys.stop(); }

    // Looks for the release of F5, which means that its press has been handled too. Gives up and
    // returns false after a second.
    bool sawF5()
    {
        const HotkeyEvent released { HotkeyEvent::Kind::disengaged, HotkeyAction::dictateToggle };
        return waitUntil(
            [&] { return std::find(events.begin(), events.end(), released) != events.end(); },
            1000);
    }

    // The hotkey events that came before an F5 typed now: those of everything the watch saw
    // before it.
    std::vector<HotkeyEvent> eventsBeforeAnF5()
    {
        // F5 serves as a marker in an ordered stream. After a tap of Control the list is Control
        // engaged, Control disengaged, F5 engaged, F5 disengaged, and the first two are returned.
        // If F5 is missing, the expectation fails and the whole list is returned.
        keyboard.tap(xF5);
        EXPECT_TRUE(sawF5());
        const HotkeyEvent pressed { HotkeyEvent::Kind::engaged, HotkeyAction::dictateToggle };
        const std::vector<HotkeyEvent> before(
            events.begin(), std::find(events.begin(), events.end(), pressed));
        // Without this the next call would find the old F5 and stop there.
        events.clear();
        return before;
    }

    // The same key has two numbers: the test keyboard types F5 as X keycode 71, while the binding
    // names it by the Mac key code 96.
    static constexpr unsigned xControlL = 37, xF5 = 71;
    static constexpr std::uint16_t macF5 = 96;
    const std::vector<HotkeyEvent> heldControl {
        { HotkeyEvent::Kind::engaged, HotkeyAction::dictatePushToTalk },
        { HotkeyEvent::Kind::disengaged, HotkeyAction::dictatePushToTalk },
    };

    QTemporaryDir folder;
    // Must come before hotkeys, which keeps a pointer to it, and after the folder that holds its
    // file.
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    HotkeyManager hotkeys { HotkeyManager::Environment { &defaults, nullptr, {},
        std::make_unique<ApplicationActivation>(), std::make_unique<SystemWake>() } };
    XTestKeyboard keyboard;
    std::vector<HotkeyEvent> events;
};

TEST_F(OwnPasteX11Test, OurOwnPasteEngagesNoHotkeyAndTheTargetReceivesTheText)
{
    Target target;
    // Shows that the watch does see a Control press; otherwise an empty list after the paste would
    // prove nothing.
    keyboard.tap(xControlL);
    ASSERT_EQ(eventsBeforeAnF5(), heldControl) << "a Control the user types engages";

    EXPECT_EQ(insert(dictated, configuration({ Method::clipboard })),
        Outcome::inserted(Method::clipboard));

    EXPECT_TRUE(target.waitToReceive(dictated)) << target.received().toStdString();
    // The paste presses Control as well, so without the skipping this list could hold the same two
    // events as heldControl.
    EXPECT_EQ(eventsBeforeAnF5().size(), 0u) << "hotkey events came of the paste";
}

} // namespace
