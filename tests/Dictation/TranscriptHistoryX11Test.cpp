/*
 * Copies a text with umlauts, an emoji and a CRLF, then has a separate process print the clipboard
 * and compares its UTF-8 output with the original.
 */
#include "Dictation/TranscriptHistory.h"
#include "support/TestSupport.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

// Another program reads the X clipboard while this one keeps answering for the selection.
QString clipboardAsAnotherProgramSeesIt()
{
    QProcess reader;
    QEventLoop loop;
    QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
    // A reader that fails to start never emits finished; without this connection the loop would
    // wait out the full 15 seconds.
    QObject::connect(&reader, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    reader.start(test::binaryPath(QStringLiteral("tests/print_clipboard")), {});
    // A blocking wait here would stop this process from serving the reader's request.
    loop.exec();
    if (reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished();
        ADD_FAILURE() << "the clipboard reader did not finish";
    }
    return QString::fromUtf8(reader.readAllStandardOutput());
}

TEST(TranscriptHistoryX11Test, ACopiedEntryIsWhatOtherProgramsPaste)
{
    const QString text = QStringLiteral("Grüße 👍🏽\r\nzweite Zeile");
    TranscriptHistory::copyToClipboard(text);
    EXPECT_EQ(clipboardAsAnotherProgramSeesIt(), text);
}

} // namespace
