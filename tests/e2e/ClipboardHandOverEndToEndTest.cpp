// The end of the program while it pastes: the user's clipboard, not the transcript, goes to the
// desktop's clipboard manager, which keeps it once the program is gone.
#include "EndToEndFixture.h"
#include "support/TestSupport.h"

#include <csignal>

using namespace quendle;
using namespace quendle::test;

namespace {

class ClipboardHandOverEndToEndTest : public EndToEndFixture {
protected:
    // The clipboard's text, as another program would paste it now.
    static QString clipboardText()
    {
        ChildProcess reader(binaryPath(QStringLiteral("tests/print_clipboard")), {});
        EXPECT_TRUE(reader.waitForExit(startupTimeoutMs));
        return QString::fromUtf8(reader.output());
    }
};

TEST_F(ClipboardHandOverEndToEndTest, EndingDuringAPasteHandsTheUsersClipboardToTheManager)
{
    struct Case {
        const char* name;
        int signalNumber;
    };
    const Case cases[] = { { "SIGTERM", SIGTERM }, { "SIGINT", SIGINT } };
    // The transcript stays on the clipboard for three seconds after the target asked for it:
    // the end comes in the middle of that.
    defaults().setDouble(QStringLiteral("insertionClipboardRestoreDelay"), 3.0);
    ASSERT_NO_FATAL_FAILURE(useOwnKey());
    for (const Case& c : cases) {
        ChildProcess manager(binaryPath(QStringLiteral("tests/clipboard_manager")), {});
        ASSERT_TRUE(manager.waitForOutput("managing", startupTimeoutMs)) << c.name;
        ChildProcess owner(
            binaryPath(QStringLiteral("tests/clipboard_owner")), { QStringLiteral("--text") });
        ASSERT_TRUE(owner.waitForOutput("owned", startupTimeoutMs)) << c.name;
        ASSERT_NO_FATAL_FAILURE(startTarget());
        ASSERT_NO_FATAL_FAILURE(startProgram());

        ASSERT_NO_FATAL_FAILURE(dictate());
        ASSERT_TRUE(waitForText(
            [](const QString& text) { return text == openAITranscript; }, uploadTimeoutMs))
            << c.name << "\n"
            << m_program->output().toStdString();
        ::kill(pid_t(m_program->processId()), c.signalNumber);

        ASSERT_TRUE(m_program->waitForExit(exitTimeoutMs)) << c.name;
        EXPECT_TRUE(m_program->exitedNormally()) << c.name;
        EXPECT_EQ(m_program->exitCode(), 0) << c.name;
        EXPECT_TRUE(m_program->output().contains("inserted via clipboard")) << c.name;
        EXPECT_TRUE(manager.waitForOutput("saved", startupTimeoutMs))
            << c.name << "\n"
            << m_program->output().right(3000).toStdString()
            << "\nmanager: " << manager.output().toStdString();
        EXPECT_EQ(clipboardText(), QStringLiteral("copied before")) << c.name;
        m_program.reset();
        m_target.reset();
        m_targetWindow.clear();
        QFile::remove(m_received);
    }
}

} // namespace
