#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace quendle {

class AccountSession;
class BrenButton;
class CodeBoxes;
class LinkButton;
class ResendLink;
class SignInModel;
class WarningStrip;

// The e-mail-code sign-in screen of service mode: the address, then the six digits, signed in
// as the sixth arrives. It shows its own sign-in model's state and forwards the user's actions;
// what follows a sign-in is the embedding screen's business.
class SignInView : public QWidget {
    Q_OBJECT
public:
    enum class Field { email, code };

    // The model is its own, over the given account session (the program's one unless told
    // another); `onSignedIn` runs after a successful verification, once the session is signed
    // in and refreshed.
    explicit SignInView(std::function<void()> onSignedIn, QWidget* parent = nullptr);
    SignInView(
        AccountSession& session, std::function<void()> onSignedIn, QWidget* parent = nullptr);

    SignInModel& model() const { return *m_model; }
    bool isCodePhase() const;
    // Which of the two inputs holds the keyboard, if either does.
    std::optional<Field> focus() const;

    QLabel* title() const { return m_title; }
    QLabel* subtitle() const { return m_subtitle; }
    QLineEdit* emailField() const { return m_email; }
    BrenButton* sendButton() const { return m_send; }
    CodeBoxes* codeBoxes() const { return m_boxes; }
    QLabel* problemLine() const { return m_problem; }
    QLabel* messageLine() const;
    BrenButton* newCodeButton() const { return m_newCode; }
    ResendLink* resendLink() const { return m_resend; }
    LinkButton* changeEmailButton() const { return m_changeEmail; }
    WarningStrip* offlineStrip() const { return m_offline; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeEmailSection();
    QWidget* makeCodeSection();
    QWidget* makeFooter();
    void connectModel();
    void render();
    void focusForPhase();
    void returnToCode();
    void handFocusFromBusyButtons();
    void describeProblem();

    SignInModel* m_model;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_emailSection = nullptr;
    QWidget* m_codeSection = nullptr;
    QLabel* m_emailLabel = nullptr;
    QLineEdit* m_email = nullptr;
    BrenButton* m_send = nullptr;
    QLabel* m_emailMessage = nullptr;
    QLabel* m_sentTo = nullptr;
    CodeBoxes* m_boxes = nullptr;
    QLabel* m_problem = nullptr;
    QLabel* m_codeMessage = nullptr;
    BrenButton* m_newCode = nullptr;
    ResendLink* m_resend = nullptr;
    LinkButton* m_changeEmail = nullptr;
    WarningStrip* m_offline = nullptr;
    QWidget* m_rule = nullptr;
    QLabel* m_privacy = nullptr;
    LinkButton* m_learnMore = nullptr;
    int m_describedShakes = 0;
};

} // namespace quendle
