// What a screen reader finds of the Account tab and the language search over the accessibility
// bus. The controls run in a second process (this test started again), since a process cannot
// answer the bus while it waits for the answer itself.
#include "Settings/AccountTab.h"
#include "Settings/GeneralTabModel.h"
#include "Settings/SpeechLanguagesSection.h"
#include "support/AccountFixture.h"
#include "support/AtspiTree.h"
#include "support/RerunTest.h"
#include "support/TaskWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>

using namespace quendle;
using namespace quendle::test;
using Answer = FakeQuendleService::Answer;

namespace {

const QString sentence = QStringLiteral(
    "Temporary, because of very heavy dictation this month. Transcription runs on your device.");

void report(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class AccountTabAccessibilityX11Test : public AccountFixture {
protected:
    AccountTabAccessibilityX11Test()
        : AccountFixture(QStringLiteral("token-a"))
    {
    }

    // The second process: the tab during an on-device period beside the language search, until
    // it is ended. It says when it is ready and when the notice was asked for.
    void serveTheControls()
    {
        const QByteArray body = R"({"email":"ada@example.com","transcription":{"mode":"on_device",)"
                                R"("prepare_on_device":false,"until":)"
            + QByteArray::number(clock.wallNow().addDays(9).toMSecsSinceEpoch()) + "}}";
        for (int i = 0; i < 4; ++i)
            service.enqueue(QStringLiteral("/v1/account"), Answer::json(200, body));
        session.setOfflineNoticeOpener([](const QDateTime&) { report("notice"); });
        QWidget window;
        window.setWindowTitle(QStringLiteral("account"));
        auto* column = new QVBoxLayout(&window);
        auto* tab = new AccountTab(session);
        column->addWidget(tab);
        GeneralTabModel model;
        column->addWidget(new SpeechLanguagesSection(model));
        window.resize(648, 700);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return tab->content() == AccountTab::Content::signedIn; }));
        report("ready");
        QEventLoop().exec();
    }

    void startTheControls()
    {
        ASSERT_LE(atspi_init(), 1);
        ASSERT_EQ(startAccessibleRerun(controls), QStringLiteral("ready"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (window = windowOfProcess(controls.processId())) != nullptr; },
            generousDeadlineMs));
    }

    void TearDown() override
    {
        if (controls.state() != QProcess::NotRunning) {
            controls.kill();
            controls.waitForFinished(generousDeadlineMs);
        }
    }

    // The next line of the controls' own, skipping what the test framework prints.
    QString nextLine()
    {
        for (;;) {
            while (!controls.canReadLine()) {
                if (!controls.waitForReadyRead(generousDeadlineMs))
                    return {};
            }
            const QString line = QString::fromUtf8(controls.readLine()).trimmed();
            if (line == QLatin1String("ready") || line == QLatin1String("notice"))
                return line;
        }
    }

    QProcess controls;
    AtspiRef window;
};

// The on-device paragraph is one link: a push button named after its link, described by its
// sentence, whose press opens the notice. The search field's magnifying glass is not read out.
TEST_F(AccountTabAccessibilityX11Test, TheOnDeviceLinkReadsItsSentenceAndTheSearchGlyphNothing)
{
    if (isRerun()) {
        serveTheControls();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(startTheControls());
    AtspiRef link;
    QStringList glyphs;
    forEachElement(window.get(), [&](AtspiAccessible* element) {
        const QString name = nameOf(element);
        if (name.contains(QStringLiteral("\u2315")))
            glyphs << roleNameOf(element);
        if (name == QLatin1String("Learn more")
            && atspiText(atspi_accessible_get_description(element, nullptr)) == sentence)
            link.reset(static_cast<AtspiAccessible*>(g_object_ref(element)));
    });
    EXPECT_TRUE(glyphs.isEmpty()) << "read out as " << glyphs.join(u',').toStdString();
    ASSERT_TRUE(link) << "no \"Learn more\" described by the paragraph's sentence";
    EXPECT_EQ(atspi_accessible_get_role(link.get(), nullptr), ATSPI_ROLE_PUSH_BUTTON);
    EXPECT_TRUE(hasState(link.get(), ATSPI_STATE_FOCUSABLE));
    ASSERT_TRUE(doAction(link.get(), QStringLiteral("Press")));
    EXPECT_EQ(nextLine(), QStringLiteral("notice"));
}

} // namespace
