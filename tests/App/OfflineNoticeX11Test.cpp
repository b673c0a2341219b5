#include "App/OfflineNotice.h"
#include "App/OfflineNoticeView.h"
#include "support/FinishTask.h"
#include "support/Screenshots.h"
#include "support/X11Input.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace quendle;

using quendle::test::X11Input;

// The notice may appear on its own just before a transcript is pasted: the window the user
// dictates into must keep the keyboard.
TEST(OfflineNoticeX11Test, AppearingLeavesTheFocusWhereItWas)
{
    QLineEdit editor;
    editor.setGeometry(200, 200, 400, 40);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, test::generousDeadlineMs));
    ASSERT_TRUE(X11Input::focus(editor));

    OfflineNotice::anchor = [] { return std::optional<QRect>(QRect()); };
    QCursor::setPos(900, 300);
    OfflineNotice::show(QDateTime(QDate(2027, 5, 12), QTime(12, 0), QTimeZone::utc()));
    auto* view = OfflineNotice::current();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, test::generousDeadlineMs));
    ASSERT_TRUE(X11Input::roundTrip(editor));
    EXPECT_EQ(X11Input::inputFocus(), editor.winId());
    EXPECT_FALSE(view->isActiveWindow());
    // It opens by the pointer when the tray does not tell where its icon is.
    EXPECT_LT(std::abs(view->geometry().center().x() - 900), 2);
    EXPECT_GE(view->geometry().top(), 300);

    test::saveScreenAreaWhenAsked(view->geometry(), QStringLiteral("x11-on-device-notice"));

    view->gotIt()->click();
    QTest::qWait(0);
    EXPECT_EQ(OfflineNotice::current(), nullptr);
    OfflineNotice::anchor = nullptr;
}

// Clicked into, the notice takes the keyboard as a popover would: Return closes it, and so does
// the focus going elsewhere.
TEST(OfflineNoticeX11Test, ReturnOrAClickElsewhereClosesItOnceClickedInto)
{
    QLineEdit editor;
    editor.setGeometry(100, 100, 300, 40);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, test::generousDeadlineMs));
    OfflineNotice::anchor = [] { return std::optional<QRect>(QRect(880, 0, 22, 22)); };
    const QDateTime until(QDate(2027, 5, 12), QTime(12, 0), QTimeZone::utc());

    OfflineNotice::show(until);
    QPointer<OfflineNoticeView> view = OfflineNotice::current();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, test::generousDeadlineMs));
    X11Input::clickAt(view->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isActiveWindow(); }, test::generousDeadlineMs));
    QTest::keyClick(view->windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view.isNull() || !view->isVisible(); }, test::generousDeadlineMs));

    OfflineNotice::show(until);
    view = OfflineNotice::current();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, test::generousDeadlineMs));
    X11Input::clickAt(view->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isActiveWindow(); }, test::generousDeadlineMs));
    ASSERT_TRUE(X11Input::focus(editor));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view.isNull() || !view->isVisible(); }, test::generousDeadlineMs));
    OfflineNotice::anchor = nullptr;
}
