#pragma once

#include "Support/TaskHandle.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace quendle {

class AccountSession;
struct AccountStatus;
class SignInView;

// The Account tab of service mode: the sign-in screen while no account is signed in, a
// progress indicator until the account's status arrives, and then who is signed in, the time
// dictated this month and a running on-device period. It asks for a fresh status when it
// appears, whenever the program becomes active while it is on screen, and after a sign-in.
class AccountTab final : public QWidget {
    Q_OBJECT

public:
    enum class Content { signIn, waiting, signedIn };

    explicit AccountTab(AccountSession& session, QWidget* parent = nullptr);
    ~AccountTab() override;

    // How far the sign-in screen reaches beyond the content of the other tabs on either side:
    // the window gives this tab that much more width, and the tab insets its other content by
    // as much.
    static constexpr int reach = 8;

    Content content() const { return m_content; }
    QWidget* contentView() const { return m_view; }
    // The sign-in screen while it is shown.
    SignInView* signInView() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Content currentContent() const;
    void render();
    void keepFocusOnTheTab();
    QWidget* makeSignIn();
    QWidget* makeWaiting();
    QWidget* makeSignedIn(const AccountStatus& status);
    QWidget* makeIdentity(const AccountStatus& status);
    QWidget* makeUsage(const AccountStatus& status);
    QWidget* makeOnDevicePanel(const QDateTime& until);
    void refreshInTask();

    AccountSession& m_session;
    QVBoxLayout* m_column = nullptr;
    QPointer<QWidget> m_view;
    Content m_content = Content::signIn;
    TaskHandle m_appearRefresh;
};

} // namespace quendle
