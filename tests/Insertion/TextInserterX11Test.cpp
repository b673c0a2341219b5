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
#include "Platform/X11/XcbConnection.h"
#include "Support/Text.h"
#include "fakes/CapturingLogSink.h"
#include "support/TaskWait.h"
#include "support/TestSupport.h"
#include "support/WindowManager.h"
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
    explicit Target(
        const QStringList& extra = {}, const QString& program = QStringLiteral("insertion_target"))
        : m_output(m_folder.filePath(QStringLiteral("received.txt")))
        , m_helper(program, QStringList { m_output } + extra)
    {
        // Under a window manager the window may have the focus before it reports being shown.
        bool active = false;
        QByteArray window = m_helper.nextLine();
        if (window == "active") {
            active = true;
            window = m_helper.nextLine();
        }
        EXPECT_FALSE(window.isEmpty()) << "the target window did not show";
        EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                      { QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                          QString::fromLatin1(window) }),
            0);
        if (!active) {
            EXPECT_EQ(m_helper.nextLine(), QByteArray("active"));
        }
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

// What another program would paste now: the clipboard's text (or the primary selection's),
// read by a process of its own.
QString textPastedElsewhere(const QStringList& arguments = {})
{
    QProcess reader;
    reader.start(binaryPath(QStringLiteral("tests/print_clipboard")), arguments);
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

    // Starts an insertion; the outcome lands in the returned slot once it has finished.
    std::shared_ptr<std::optional<Outcome>> start(
        const QString& text, const InsertionConfiguration& configuration)
    {
        auto result = std::make_shared<std::optional<Outcome>>();
        inserter.insert(text, configuration).then([result](Outcome outcome) { *result = outcome; });
        return result;
    }

    ScopedLogCapture logs;
    std::shared_ptr<X11Pasteboard> pasteboard = std::make_shared<X11Pasteboard>();
    std::shared_ptr<X11Pasteboard> primary
        = std::make_shared<X11Pasteboard>(X11Pasteboard::Selection::primary);
    std::shared_ptr<AtspiFocusedElement> element = std::make_shared<AtspiFocusedElement>();
    std::shared_ptr<XTestPasteKeystroke> keystroke = std::make_shared<XTestPasteKeystroke>(element);
    TextInserter inserter { pasteboard, primary, keystroke, element };
};

TEST_F(TextInserterX11Test, PasteLandsTheExactTextAndEveryFormatOfTheClipboardComesBack)
{
    Helper owner(QStringLiteral("clipboard_owner"));
    ASSERT_EQ(owner.nextLine(), QByteArray("owned"));
    const auto before = QCoro::waitFor(pasteboard->copy()).items;
    ASSERT_EQ(before.size(), 1);
    ASSERT_EQ(
        rawRepresentation(before, QStringLiteral("application/x-quendle-note")).size(), 300000)
        << "a large format arrives in chunks";
    Target target;
    std::vector<SyntheticKey> posted;
    keystroke->aboutToPost = [&](const std::vector<SyntheticKey>& keys) { posted = keys; };

    const Outcome outcome = insert(dictated, configuration({ Method::clipboard }));

    EXPECT_EQ(outcome, Outcome::inserted(Method::clipboard));
    EXPECT_TRUE(target.waitToReceive(dictated)) << target.received().toStdString();
    EXPECT_EQ(posted.size(), 4u) << "Control and V, pressed and let go";
    const auto after = QCoro::waitFor(pasteboard->copy()).items;
    EXPECT_EQ(
        representation(after, QStringLiteral("UTF8_STRING")), QStringLiteral("copied before"));
    EXPECT_EQ(
        representation(after, QStringLiteral("text/html")), QStringLiteral("<b>copied before</b>"));
    EXPECT_EQ(rawRepresentation(after, QStringLiteral("image/png")),
        rawRepresentation(before, QStringLiteral("image/png")));
    EXPECT_EQ(rawRepresentation(after, QStringLiteral("application/x-quendle-note")),
        rawRepresentation(before, QStringLiteral("application/x-quendle-note")));
    EXPECT_EQ(textPastedElsewhere(), QStringLiteral("copied before"));
    // Held for the hold time after the target asked, which it did a moment after the keys.
    const auto characters = text::characterCount(dictated);
    const double hold = configuration({}).restoreDelay(characters);
    const QString prefix
        = QStringLiteral("pasted %1 characters, held the clipboard for ").arg(characters);
    const QStringList lines = logs->messages().filter(prefix);
    ASSERT_EQ(lines.size(), 1) << logs->messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(lines.first().mid(prefix.size()).chopped(1).toDouble(), hold)
        << lines.first().toStdString();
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

TEST_F(TextInserterX11Test, WithNothingFocusedNobodyAsksForThePasteAndAccessibilityFails)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    EXPECT_EQ(element->role(fromSeconds(1)), std::nullopt);
    EXPECT_EQ(X11FrontmostApplication().identifier(), std::nullopt);

    auto quick = configuration({ Method::clipboard, Method::accessibility });
    quick.clipboardRestoreDelay = 0.1;
    EXPECT_EQ(insert(QStringLiteral("nowhere"), quick), Outcome::leftOnClipboard());
    EXPECT_EQ(textPastedElsewhere(), QStringLiteral("nowhere"));
    EXPECT_TRUE(logs->contains(
        QStringLiteral("nothing asked for the pasted text within 5s"), LogLevel::Error));

    EXPECT_EQ(insert(QStringLiteral("nowhere"), configuration({ Method::accessibility })),
        Outcome::leftOnClipboard());
    EXPECT_EQ(textPastedElsewhere(), QStringLiteral("nowhere"));
    EXPECT_TRUE(logs->contains(
        QStringLiteral("insertion via accessibility did not work, trying the next path"),
        LogLevel::Error));
}

// A real terminal whose shell is `cat` writing what it receives to a file, as typed commands
// would arrive: the terminal turns a pasted line break into Return and the terminal line
// discipline gives it back as a line break.
class RealTerminal {
public:
    RealTerminal(const QString& program, QStringList arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
        : m_output(m_folder.filePath(QStringLiteral("received.txt")))
        , m_title(QStringLiteral("quendle-terminal-%1").arg(QCoreApplication::applicationPid()))
    {
        const QString shell = QStringLiteral("stty -echo; exec cat > '%1'").arg(m_output);
        arguments << QStringLiteral("-T") << m_title << QStringLiteral("-e") << QStringLiteral("sh")
                  << QStringLiteral("-c") << shell;
        if (program == QStringLiteral("xfce4-terminal"))
            arguments.replace(arguments.indexOf(QStringLiteral("-e")), QStringLiteral("-x"));
        auto withLocale = environment;
        withLocale.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_process.setProcessEnvironment(withLocale);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, arguments);
        m_window = findWindow(m_title);
        EXPECT_FALSE(m_window.isEmpty()) << program.toStdString() << " did not show";
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(m_output); }, startTimeoutMs))
            << "its shell did not start";
        EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                      { QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window }),
            0);
    }
    ~RealTerminal()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    static QString findWindow(const QString& title)
    {
        QString found;
        [[maybe_unused]] const bool shown = QTest::qWaitFor(
            [&] {
                QProcess search;
                search.start(QStringLiteral("xdotool"),
                    { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), title });
                search.waitForFinished(5000);
                found = QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0);
                return !found.isEmpty();
            },
            startTimeoutMs);
        return found;
    }

    QString received() const
    {
        QFile file(m_output);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir m_folder;
    QString m_output;
    QString m_title;
    QString m_window;
    QProcess m_process;
};

TEST_F(TextInserterX11Test, AnXtermGetsShiftInsertFromThePrimarySelectionWhichComesBack)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    QGuiApplication::clipboard()->setText(QStringLiteral("selected before"), QClipboard::Selection);
    RealTerminal xterm(QStringLiteral("xterm"), { QStringLiteral("-u8") });
    ASSERT_EQ(element->role(fromSeconds(1)), std::nullopt) << "xterm is not on the bus";
    std::vector<SyntheticKey> posted;
    keystroke->aboutToPost = [&](const std::vector<SyntheticKey>& keys) { posted = keys; };

    EXPECT_EQ(insert(dictated, configuration({ Method::clipboard })),
        Outcome::inserted(Method::clipboard));

    EXPECT_TRUE(QTest::qWaitFor([&] { return xterm.received() == dictated; }, startTimeoutMs))
        << xterm.received().toStdString();
    EXPECT_EQ(posted.size(), 4u) << "Shift and Insert, pressed and let go";
    EXPECT_EQ(
        textPastedElsewhere({ QStringLiteral("--primary") }), QStringLiteral("selected before"));
    EXPECT_EQ(textPastedElsewhere(), QStringLiteral("mine"));
}

TEST_F(TextInserterX11Test, AVteTerminalKnownByItsWindowClassGetsControlShiftV)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    // Off the accessibility bus, as on a desktop that has it switched off.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    RealTerminal terminal(
        QStringLiteral("xfce4-terminal"), { QStringLiteral("--disable-server") }, environment);

    const auto outcome = start(dictated, configuration({ Method::clipboard }));

    // It asks whether lines may be pasted; the user says yes.
    bool confirmed = false;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (terminal.received() == dictated)
                return true;
            if (!confirmed) {
                QProcess search;
                search.start(QStringLiteral("xdotool"),
                    { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), QStringLiteral("Unsafe Paste") });
                search.waitForFinished(5000);
                const QString dialog
                    = QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0);
                if (!dialog.isEmpty()) {
                    QProcess::execute(QStringLiteral("xdotool"),
                        { QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog });
                    QProcess::execute(QStringLiteral("xdotool"),
                        { QStringLiteral("key"), QStringLiteral("Return") });
                    confirmed = true;
                }
            }
            return false;
        },
        startTimeoutMs))
        << terminal.received().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome->has_value(); }, startTimeoutMs));
    EXPECT_EQ(outcome->value_or(Outcome::notInserted()), Outcome::inserted(Method::clipboard));
    EXPECT_EQ(textPastedElsewhere(), QStringLiteral("mine"));
}

TEST_F(TextInserterX11Test, ATerminalThatAsksTwoSecondsLateStillGetsTheTranscript)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    Target target({ QStringLiteral("--terminal"), QStringLiteral("--late") });

    EXPECT_EQ(insert(QStringLiteral("ls -la"), InsertionConfiguration::fallback()),
        Outcome::inserted(Method::clipboard));

    EXPECT_TRUE(target.waitToReceive(QStringLiteral("ls -la"))) << target.received().toStdString();
    EXPECT_EQ(textPastedElsewhere(), QStringLiteral("mine"));
}

TEST_F(TextInserterX11Test, AClipboardOwnerTooSlowToCopyKeepsItsClipboard)
{
    Helper owner(
        QStringLiteral("clipboard_owner"), { QStringLiteral("--text"), QStringLiteral("--slow") });
    ASSERT_EQ(owner.nextLine(), QByteArray("owned"));
    struct Case {
        const char* name;
        std::vector<Method> order;
        Outcome outcome;
        QString received;
    };
    const Case cases[] = {
        { "the field takes it over accessibility", { Method::clipboard, Method::accessibility },
            Outcome::inserted(Method::accessibility), dictated },
        { "only the paste was allowed", { Method::clipboard }, Outcome::notInserted(), QString() },
    };
    for (const Case& c : cases) {
        Target target;
        EXPECT_EQ(insert(dictated, configuration(c.order)), c.outcome) << c.name;
        EXPECT_TRUE(target.waitToReceive(c.received)) << c.name;
        EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard()) << c.name;
        EXPECT_EQ(textPastedElsewhere(), QStringLiteral("copied before")) << c.name;
    }
}

// openbox on the test's X server, its window menu or window switcher holding the keyboard the
// way a menu does while the user looks at it.
class HeldKeyboardX11Test : public TextInserterX11Test {
protected:
    bool anotherProgramHoldsTheKeyboard()
    {
        const bool free = keyboard.grabKeyboard(x.root());
        if (free)
            keyboard.ungrabKeyboard();
        return !free;
    }

    using Strokes = std::vector<XTestKeyboard::Stroke>;

    // The window manager takes its shortcuts a moment after it announces itself, so a
    // shortcut that opened nothing is typed again.
    bool openHolding(const Strokes& open, const Strokes& close)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            keyboard.play(open);
            if (waitUntil([&] { return anotherProgramHoldsTheKeyboard(); }, 2000))
                return true;
            keyboard.play(close);
        }
        return false;
    }
    static constexpr unsigned xAltL = 64, xSpace = 65, xTab = 23, xEscape = 9, xX = 53;
    const Strokes openWindowMenu { { xAltL, true }, { xSpace, true }, { xSpace, false },
        { xAltL, false } };
    const Strokes closeWindowMenu { { xEscape, true }, { xEscape, false } };

    XcbConnection x;
    WindowManager windowManager;
    XTestKeyboard keyboard;
};

TEST_F(HeldKeyboardX11Test, AMenuOrSwitcherKeptOpenGetsNoPasteAndTheTextStaysOnTheClipboard)
{
    ASSERT_TRUE(windowManager.isRunning());
    struct Case {
        const char* name;
        Strokes open;
        Strokes close;
    };
    const Case cases[] = {
        { "the window menu", openWindowMenu, closeWindowMenu },
        { "Alt+Tab held", { { xAltL, true }, { xTab, true }, { xTab, false } },
            { { xAltL, false } } },
    };
    for (const Case& c : cases) {
        QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
        Target target;
        ASSERT_TRUE(openHolding(c.open, c.close)) << c.name;

        EXPECT_EQ(
            insert(dictated, configuration({ Method::clipboard })), Outcome::leftOnClipboard())
            << c.name;

        EXPECT_TRUE(anotherProgramHoldsTheKeyboard()) << c.name << " was ended by the paste";
        EXPECT_EQ(textPastedElsewhere(), dictated) << c.name;
        keyboard.play(c.close);
        EXPECT_TRUE(waitUntil([&] { return !anotherProgramHoldsTheKeyboard(); }, startTimeoutMs));
        keyboard.tap(xX);
        EXPECT_TRUE(target.waitToReceive(QStringLiteral("x")))
            << c.name << ": " << target.received().toStdString();
    }
}

TEST_F(HeldKeyboardX11Test, AMenuClosedWithinTheWaitGetsThePasteInTheWindowBelow)
{
    ASSERT_TRUE(windowManager.isRunning());
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    Target target;
    ASSERT_TRUE(openHolding(openWindowMenu, closeWindowMenu));

    const auto outcome = start(dictated, configuration({ Method::clipboard }));
    ASSERT_TRUE(waitUntil(
        [&] {
            return logs->contains(
                QStringLiteral("another program holds the keyboard; waiting up to 3s for it"),
                LogLevel::Default);
        },
        startTimeoutMs));
    keyboard.play(closeWindowMenu);

    EXPECT_TRUE(target.waitToReceive(dictated)) << target.received().toStdString();
    ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }, startTimeoutMs));
    EXPECT_EQ(**outcome, Outcome::inserted(Method::clipboard));
    EXPECT_EQ(textPastedElsewhere(), QStringLiteral("mine"));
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
