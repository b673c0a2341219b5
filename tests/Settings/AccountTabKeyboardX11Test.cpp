// The Account tab signed into and out of with the keyboard alone, keys typed on the X server:
// where the keyboard goes as the tab's content changes under it.
#include "Account/SignInModel.h"
#include "DesignSystem/BrenButton.h"
#include "Onboarding/CodeBoxes.h"
#include "Onboarding/ServiceFixture.h"
#include "Onboarding/SignInView.h"
#include "Onboarding/TypedKeys.h"
#include "Settings/AccountTab.h"
#include "Settings/TabPill.h"
#include "support/X11Input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace quendle;
using Keys = test::TypedKeys;

namespace {

class AccountTabKeyboardX11Test : public test::ServiceFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keys.isConnected());
        auto* column = new QVBoxLayout(&window);
        pill = new TabPill(QStringLiteral("Account"), true, [] {});
        column->addWidget(pill);
        tab = new AccountTab(session);
        column->addWidget(tab);
        column->addWidget(new QPushButton(QStringLiteral("After the tab")));
        window.resize(640, 560);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::generousDeadlineMs));
        ASSERT_TRUE(test::X11Input::focus(window));
        QObject::connect(qApp, &QApplication::focusChanged, &watch,
            [this](QWidget*, QWidget* now) { reached << now; });
    }

    QAbstractButton* signOutButton() const
    {
        for (auto* button : tab->findChildren<QAbstractButton*>())
            if (button->text() == QLatin1String("Sign out") && button->isVisible())
                return button;
        return nullptr;
    }

    // The widgets the keyboard went to since the last call, by their accessible names.
    QStringList passedThrough()
    {
        QStringList names;
        for (const QWidget* widget : std::as_const(reached)) {
            const auto* button = qobject_cast<const QAbstractButton*>(widget);
            names << (!widget ? QStringLiteral("nothing")
                              : (button ? button->text() : widget->accessibleName()) + u'/'
                        + widget->metaObject()->className());
        }
        reached.clear();
        return names;
    }

    Keys keys;
    QWidget window;
    TabPill* pill = nullptr;
    AccountTab* tab = nullptr;
    QList<QWidget*> reached;
    QObject watch;
};

// Send code hands the keyboard to the code boxes; the signed-in tab keeps it on its own pill,
// not on "Sign out" or what follows the tab; Sign out hands it to the address field.
TEST_F(AccountTabKeyboardX11Test, TheKeyboardGoesStraightToWhatTheStepAsksFor)
{
    SignInView* view = tab->signInView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(Keys::focusReaches(view->emailField()));
    QTest::keyClicks(view->emailField(), QStringLiteral("ada@example.com"));
    ASSERT_TRUE(keys.tabTo(view->sendButton()));
    passedThrough();
    keys.tap(Keys::space);
    QLineEdit* code = view->codeBoxes()->field();
    ASSERT_TRUE(Keys::focusReaches(code));
    ASSERT_TRUE(test::spinUntil([&] { return !view->model().busy(); }));
    const QString email = view->emailField()->accessibleName() + QStringLiteral("/QLineEdit");
    const QString boxes = code->accessibleName() + QStringLiteral("/QLineEdit");
    EXPECT_EQ(passedThrough(), (QStringList { email, boxes })) << "after Send code";

    keys.digits(QStringLiteral("424242"));
    ASSERT_TRUE(test::spinUntil([&] { return tab->content() == AccountTab::Content::signedIn; }))
        << view->codeBoxes()->code().toStdString() << " " << int(tab->content());
    EXPECT_TRUE(Keys::focusReaches(pill)) << "after signing in";
    EXPECT_EQ(passedThrough(), (QStringList { QStringLiteral("Account/quendle::TabPill") }));

    ASSERT_TRUE(keys.tabTo(signOutButton()));
    passedThrough();
    keys.tap(Keys::space);
    ASSERT_TRUE(test::spinUntil([&] { return tab->content() == AccountTab::Content::signIn; }));
    ASSERT_TRUE(tab->signInView());
    EXPECT_TRUE(Keys::focusReaches(tab->signInView()->emailField())) << "after signing out";
    EXPECT_EQ(passedThrough(), (QStringList { email })) << "after Sign out";
}

} // namespace
