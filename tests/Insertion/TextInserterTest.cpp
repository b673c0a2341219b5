#include "Insertion/TextInserter.h"

#include "fakes/CapturingLogSink.h"
#include "fakes/FakeFocusedElement.h"
#include "fakes/FakePasteKeystroke.h"
#include "fakes/FakePasteboard.h"
#include "fakes/VirtualClock.h"

#include <gmock/gmock.h>

using namespace quendle;
using namespace quendle::test;

namespace {

using Outcome = TextInserter::Outcome;
using Method = TextInserter::Method;

// What the user had copied: an image with its caption in one item, a file in another.
const QList<PasteboardItem> usersClipboard {
    PasteboardItem { { { QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n", 8) },
        { QStringLiteral("text/plain"), QByteArray("caption") } } },
    PasteboardItem { { { QStringLiteral("text/uri-list"), QByteArray("file:///tmp/a.txt") } } },
};

InsertionConfiguration withOrder(std::vector<Method> order)
{
    auto configuration = InsertionConfiguration::fallback();
    configuration.order = std::move(order);
    return configuration;
}

class TextInserterTest : public testing::Test {
protected:
    TextInserterTest()
    {
        pasteboard->contents = usersClipboard;
        keystroke->onPost = [this] {
            if (targetAsksAtOnce)
                clipboardWhenPasted.append(pasteboard->pasted());
        };
    }

    // Starts an insertion; the outcome lands in the returned slot once it has finished.
    std::shared_ptr<std::optional<Outcome>> start(
        const QString& text, const InsertionConfiguration& configuration, CancelToken token = {})
    {
        // The slot is shared with the continuation, which may fill it long after start() has
        // returned. While it is empty, the insertion is still running.
        auto result = std::make_shared<std::optional<Outcome>>();
        inserter.insert(text, configuration, token).then([result](Outcome outcome) {
            *result = outcome;
        });
        return result;
    }

    ScopedLogCapture logs;
    VirtualClock clock;
    std::shared_ptr<FakePasteboard> pasteboard = std::make_shared<FakePasteboard>();
    std::shared_ptr<FakePasteboard> primary = std::make_shared<FakePasteboard>();
    std::shared_ptr<FakePasteKeystroke> keystroke = std::make_shared<FakePasteKeystroke>();
    std::shared_ptr<FakeFocusedElement> element = std::make_shared<FakeFocusedElement>();
    TextInserter inserter { pasteboard, primary, keystroke, element, clock };
    QStringList clipboardWhenPasted;
    bool targetAsksAtOnce = true;
};

TEST_F(TextInserterTest, PastesHoldsTheTextForItsTimeAndPutsEveryItemBack)
{
    auto configuration = InsertionConfiguration::fallback();
    configuration.accessibilityTimeout = 0.75;
    const auto outcome = start(QStringLiteral("ten chars!"), configuration);

    // The clock has not moved yet, so the paste happens within the call to insert and only the
    // restoring waits.
    EXPECT_EQ(clipboardWhenPasted, QStringList { QStringLiteral("ten chars!") });
    EXPECT_EQ(keystroke->timeouts, QList<Duration> { fromSeconds(0.75) });
    // Ten characters give 0.3 + 10 x 0.002 = 0.32 seconds. One millisecond before that, the text
    // still has to be on the clipboard and the outcome open.
    clock.advance(fromSeconds(0.32) - std::chrono::milliseconds(1));
    EXPECT_FALSE(outcome->has_value());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("ten chars!"));

    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ(**outcome, Outcome::inserted(Method::clipboard));
    EXPECT_EQ(pasteboard->contents, usersClipboard);
    EXPECT_TRUE(element->received.isEmpty());
    EXPECT_TRUE(logs->contains(
        QStringLiteral("pasted 10 characters, held the clipboard for 0.32s"), LogLevel::Default));
}

TEST_F(TextInserterTest, CountsUserPerceivedCharactersForTheHold)
{
    // A thumbs-up with its skin tone, a family and an e with a combining accent: three.
    const QString text = QStringLiteral("👍🏽👨‍👩‍👧e\u0301");
    const auto outcome = start(text, InsertionConfiguration::fallback());
    // Three characters give 0.3 + 3 x 0.002 = 0.306 seconds, which the log rounds to 0.31. Counted
    // as its 14 UTF-16 units, the text would be held for 0.328 seconds and the outcome would still
    // be missing here.
    clock.advanceSeconds(0.306);
    ASSERT_TRUE(outcome->has_value());
    EXPECT_TRUE(logs->contains(
        QStringLiteral("pasted 3 characters, held the clipboard for 0.31s"), LogLevel::Default));
}

TEST_F(TextInserterTest, AnEmptyClipboardIsEmptyAgainAfterThePaste)
{
    pasteboard->contents.clear();
    const auto outcome = start(QStringLiteral("hello"), InsertionConfiguration::fallback());
    EXPECT_EQ(clipboardWhenPasted, QStringList { QStringLiteral("hello") });
    // Five characters: 0.3 + 5 x 0.002 = 0.31 seconds.
    clock.advanceSeconds(0.31);
    ASSERT_TRUE(outcome->has_value());
    EXPECT_TRUE(pasteboard->contents.isEmpty());
}

TEST_F(TextInserterTest, AKeystrokeThatCannotBePostedRestoresAtOnceAndFallsThrough)
{
    keystroke->posts = false;
    const auto outcome = start(QStringLiteral("hello"), InsertionConfiguration::fallback());

    ASSERT_TRUE(outcome->has_value()) << "no hold when nothing was pasted";
    EXPECT_EQ(**outcome, Outcome::inserted(Method::accessibility));
    EXPECT_EQ(pasteboard->contents, usersClipboard);
    EXPECT_EQ(element->received, QStringList { QStringLiteral("hello") });
    EXPECT_TRUE(
        logs->contains(QStringLiteral("insertion via clipboard did not work, trying the next path"),
            LogLevel::Error));
    // No timer may remain from a hold that was never needed.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(TextInserterTest, AccessibilityFirstInsertsWithoutTouchingTheClipboard)
{
    auto configuration = withOrder({ Method::accessibility, Method::clipboard });
    configuration.accessibilityTimeout = 2.0;
    const auto outcome = start(QStringLiteral("hello"), configuration);

    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ(**outcome, Outcome::inserted(Method::accessibility));
    EXPECT_EQ(element->timeouts, QList<Duration> { fromSeconds(2.0) });
    // The unchanged contents alone would also fit saving and restoring; the read count shows that
    // the clipboard was not even looked at.
    EXPECT_EQ(pasteboard->readCount, 0);
    EXPECT_EQ(pasteboard->contents, usersClipboard);
    EXPECT_EQ(keystroke->postCount(), 0);
    EXPECT_TRUE(logs->records().isEmpty());
}

TEST_F(TextInserterTest, AccessibilityAloneThatFailsLeavesTheTextOnTheClipboard)
{
    element->accepts = false;
    const auto outcome = start(QStringLiteral("hello"), withOrder({ Method::accessibility }));

    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ(**outcome, Outcome::leftOnClipboard());
    EXPECT_FALSE((*outcome)->isInserted());
    EXPECT_EQ(keystroke->postCount(), 0);
    // A single item with plain text only: when every method has failed, the user's earlier items
    // are not put back, since the text would be lost with them.
    const QList<PasteboardItem> textAlone { PasteboardItem {
        { { QStringLiteral("text/plain"), QByteArray("hello") } } } };
    EXPECT_EQ(pasteboard->contents, textAlone);
    // The message is logged after any failed method, including the last in the order.
    EXPECT_EQ(logs->messages(),
        QStringList {
            QStringLiteral("insertion via accessibility did not work, trying the next path") });
}

TEST_F(TextInserterTest, EveryMethodFailingLogsEachInOrderAndLeavesTheText)
{
    keystroke->posts = false;
    element->accepts = false;
    // The order is followed literally, so the method listed twice runs twice, which the two
    // timeouts and the three messages below confirm.
    const auto outcome = start(QStringLiteral("hello"),
        withOrder({ Method::clipboard, Method::accessibility, Method::accessibility }));

    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ(**outcome, Outcome::leftOnClipboard());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("hello"));
    EXPECT_EQ(pasteboard->contents.size(), 1);
    EXPECT_EQ(element->timeouts.size(), 2);
    const QStringList expected {
        QStringLiteral("insertion via clipboard did not work, trying the next path"),
        QStringLiteral("insertion via accessibility did not work, trying the next path"),
        QStringLiteral("insertion via accessibility did not work, trying the next path"),
    };
    EXPECT_EQ(logs->messages(), expected);
    for (const auto& record : logs->records())
        EXPECT_EQ(record.level, LogLevel::Error);
}

TEST_F(TextInserterTest, ACancelledHoldStillPutsTheUsersClipboardBack)
{
    CancelSource cancel;
    const auto outcome
        = start(QStringLiteral("hello"), InsertionConfiguration::fallback(), cancel.token());
    // Well inside the hold of 0.31 seconds, so the text has been pasted but the clipboard is not
    // yet restored.
    clock.advanceSeconds(0.1);
    ASSERT_FALSE(outcome->has_value());

    cancel.cancel();
    ASSERT_TRUE(outcome->has_value());
    // Cancelling only cuts the hold short. The keystroke had already been posted, so the outcome
    // is still an insertion, and it arrives within cancel() without the clock moving.
    EXPECT_EQ(**outcome, Outcome::inserted(Method::clipboard));
    EXPECT_EQ(pasteboard->contents, usersClipboard);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(TextInserterTest, ASecondInsertionWaitsAndSavesTheUsersClipboardNotTheFirstText)
{
    const auto first = start(QStringLiteral("first"), InsertionConfiguration::fallback());
    const auto second = start(QStringLiteral("second"), InsertionConfiguration::fallback());
    EXPECT_EQ(clipboardWhenPasted, QStringList { QStringLiteral("first") });
    // The second insertion must not have read the clipboard yet: at this point it would save
    // "first" as the user's content and restore that at the end.
    EXPECT_EQ(pasteboard->readCount, 1);

    // Ends the first hold. Within this one advance the user's items are restored, the first
    // outcome arrives and the second insertion saves the clipboard and pastes.
    clock.advanceSeconds(0.31);
    ASSERT_TRUE(first->has_value());
    EXPECT_FALSE(second->has_value());
    EXPECT_EQ(
        clipboardWhenPasted, (QStringList { QStringLiteral("first"), QStringLiteral("second") }));
    EXPECT_EQ(pasteboard->string(), QStringLiteral("second"));

    // The second hold starts only when the first ends, and its six characters take 0.3 + 6 x 0.002
    // = 0.312 seconds.
    clock.advanceSeconds(0.312);
    ASSERT_TRUE(second->has_value());
    EXPECT_EQ(**second, Outcome::inserted(Method::clipboard));
    EXPECT_EQ(pasteboard->contents, usersClipboard);
}

TEST_F(TextInserterTest, TheClipboardComesBackOnlyAfterTheTargetAskedForTheText)
{
    targetAsksAtOnce = false;
    const auto outcome = start(QStringLiteral("ten chars!"), InsertionConfiguration::fallback());

    using std::chrono::milliseconds;
    clock.advance(milliseconds(2010));
    ASSERT_FALSE(outcome->has_value());
    EXPECT_EQ(pasteboard->pasted(), QStringLiteral("ten chars!")) << "a terminal asking late";
    // The request is seen at the next look, 20 ms apart; the hold runs from there.
    clock.advance(milliseconds(10 + 320 - 1));
    EXPECT_FALSE(outcome->has_value()) << "held for the hold time after the request";

    clock.advance(milliseconds(1));
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ(**outcome, Outcome::inserted(Method::clipboard));
    EXPECT_EQ(pasteboard->contents, usersClipboard);
    EXPECT_TRUE(logs->contains(
        QStringLiteral("pasted 10 characters, held the clipboard for 2.34s"), LogLevel::Default));
}

TEST_F(TextInserterTest, APasteNobodyAsksForGivesTheClipboardBackAndCountsAsNotWorking)
{
    targetAsksAtOnce = false;
    element->accepts = false;
    const auto outcome = start(QStringLiteral("hello"), withOrder({ Method::clipboard }));

    clock.advance(TextInserter::pasteRequestWait - std::chrono::milliseconds(1));
    ASSERT_FALSE(outcome->has_value());
    clock.advance(std::chrono::milliseconds(1));

    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ(**outcome, Outcome::leftOnClipboard());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("hello"));
    EXPECT_TRUE(logs->contains(
        QStringLiteral("nothing asked for the pasted text within 5s"), LogLevel::Error));
}

TEST_F(TextInserterTest, AKeyboardHeldByAnotherProgramIsWaitedOutButNeverPastedInto)
{
    struct Case {
        const char* name;
        std::optional<Duration> letGoAfter;
        Outcome outcome;
    };
    const Case cases[] = {
        { "a menu closed within the wait", std::chrono::milliseconds(1200),
            Outcome::inserted(Method::clipboard) },
        { "a menu kept open", std::nullopt, Outcome::leftOnClipboard() },
    };
    for (const Case& c : cases) {
        pasteboard->contents = usersClipboard;
        keystroke->posted.clear();
        keystroke->grabbed = true;
        Timer letGo;
        if (c.letGoAfter)
            letGo = clock.singleShot(*c.letGoAfter, [this] { keystroke->grabbed = false; });
        const auto outcome = start(QStringLiteral("hello"), withOrder({ Method::clipboard }));
        EXPECT_EQ(pasteboard->readCount, 0) << c.name << ": nothing is touched while it waits";

        clock.advance(TextInserter::keyboardGrabWait + fromSeconds(0.31));

        ASSERT_TRUE(outcome->has_value()) << c.name;
        EXPECT_EQ(**outcome, c.outcome) << c.name;
        EXPECT_EQ(keystroke->postCount(), c.letGoAfter ? 1 : 0) << c.name;
        EXPECT_EQ(pasteboard->string(),
            c.letGoAfter ? QStringLiteral("caption") : QStringLiteral("hello"))
            << c.name;
        pasteboard->readCount = 0;
    }
}

TEST_F(TextInserterTest, AClipboardThatCannotBeSavedWholeIsNeverReplaced)
{
    pasteboard->whole = false;
    struct Case {
        const char* name;
        std::vector<Method> order;
        Outcome outcome;
    };
    const Case cases[] = {
        { "the field takes the text over accessibility",
            { Method::clipboard, Method::accessibility },
            Outcome::inserted(Method::accessibility) },
        { "the paste is the only way", { Method::clipboard }, Outcome::notInserted() },
    };
    for (const Case& c : cases) {
        const auto outcome = start(QStringLiteral("hello"), withOrder(c.order));

        ASSERT_TRUE(outcome->has_value()) << c.name;
        EXPECT_EQ(**outcome, c.outcome) << c.name;
        EXPECT_EQ(pasteboard->writes, 0) << c.name;
        EXPECT_EQ(pasteboard->contents, usersClipboard) << c.name;
        EXPECT_EQ(keystroke->postCount(), 0) << c.name;
    }
    EXPECT_FALSE(Outcome::notInserted().isOnClipboard());
}

TEST_F(TextInserterTest, AnXtermPastesThePrimarySelectionWhichComesBackAfterwards)
{
    const QList<PasteboardItem> selected { PasteboardItem {
        { { QStringLiteral("text/plain"), QByteArray("selected") } } } };
    primary->contents = selected;
    keystroke->focused = { PasteKeystroke::Shortcut::Keys::shiftInsert,
        PasteKeystroke::Shortcut::Source::primarySelection };
    keystroke->onPost = [this] { clipboardWhenPasted.append(primary->pasted()); };

    const auto outcome = start(QStringLiteral("ls -la"), InsertionConfiguration::fallback());
    clock.advanceSeconds(0.32);

    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ(**outcome, Outcome::inserted(Method::clipboard));
    EXPECT_EQ(clipboardWhenPasted, QStringList { QStringLiteral("ls -la") });
    EXPECT_EQ(keystroke->posted, QList<PasteKeystroke::Shortcut> { keystroke->focused });
    EXPECT_EQ(primary->contents, selected);
    EXPECT_EQ(pasteboard->writes, 0) << "the clipboard is not the xterm's";
    EXPECT_EQ(pasteboard->contents, usersClipboard);
}

} // namespace
