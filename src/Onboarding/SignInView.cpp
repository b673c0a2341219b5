#include "Onboarding/SignInView.h"

#include "Account/AccountSession.h"
#include "Account/SignInModel.h"
#include "DesignSystem/BrenButton.h"
#include "DesignSystem/CardDivider.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/FieldFrame.h"
#include "DesignSystem/LinkButton.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/WarningStrip.h"
#include "Onboarding/CodeBoxes.h"
#include "Onboarding/LabelStyle.h"
#include "Onboarding/MarkHeader.h"
#include "Onboarding/ResendLink.h"
#include "Platform/Appearance/ColorScheme.h"
#include "Preferences/Preferences.h"
#include "Support/Localized.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quendle {

namespace {

// Installs the layout on its owner at once, unlike row(), whose result has no owner until it is
// added to another layout.
QVBoxLayout* column(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(int spacing)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

FieldFrame::Stroke fieldBorder(bool focused)
{
    if (focused)
        return { Palette::accent(), 2 };
    return { Palette::controlBorder(), 0.5 };
}

} // namespace

SignInView::SignInView(std::function<void()> onSignedIn, QWidget* parent)
    : SignInView(AccountSession::shared(), std::move(onSignedIn), parent)
{
}

SignInView::SignInView(AccountSession& session, std::function<void()> onSignedIn, QWidget* parent)
    : QWidget(parent)
    , m_model(
          new SignInModel(session, std::move(onSignedIn), &ServerAPI::live, Clock::system(), this))
{
    setAccessibleName(localized("Sign in to Quendle"));
    auto* layout = column(this, 22);
    layout->setContentsMargins(32, 4, 32, 26);
    layout->addWidget(makeHeader());
    layout->addWidget(makeEmailSection());
    layout->addWidget(makeCodeSection());
    m_offline = new WarningStrip(QString());
    layout->addWidget(m_offline);
    layout->addWidget(makeFooter());
    // A taller embedding leaves the room below the footer.
    layout->addStretch(1);
    connectModel();
    ColorScheme::observeChanges(this, [this] { render(); });
    render();
}

// Both labels depend on the phase, so render() gives them their text.
QWidget* SignInView::makeHeader()
{
    auto* header = new MarkHeader;
    m_title = header->title();
    m_subtitle = header->subtitle();
    return header;
}

QWidget* SignInView::makeEmailSection()
{
    m_emailSection = new QWidget;
    auto* layout = column(m_emailSection, 8);
    m_emailLabel = new QLabel(localized("Email"));
    layout->addWidget(m_emailLabel);
    m_email = new QLineEdit;
    m_email->setPlaceholderText(QStringLiteral("name@example.com"));
    m_email->setAccessibleName(localized("Email"));
    m_email->setFont(DesignFont::system(13));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_emailLabel->setBuddy(m_email);
    auto* field = new FieldFrame(m_email, QMargins(10, 0, 10, 0), 9, &fieldBorder);
    field->setFixedHeight(32);
    m_send = new BrenButton(
        localized("Send code"), BrenButton::Emphasis::filled, [this] { m_model->sendCode(); });
    m_send->setFixedHeight(32);
    auto* entry = row(8);
    entry->addWidget(field, 1);
    entry->addWidget(m_send);
    layout->addLayout(entry);
    m_emailMessage = new QLabel;
    LabelStyle::wrap(*m_emailMessage);
    layout->addWidget(m_emailMessage);
    // textEdited is sent only for the user's typing, so the setText() in render() does not come
    // back here as an edit.
    connect(m_email, &QLineEdit::textEdited, m_model, &SignInModel::setEmail);
    // Return calls the model directly, not through the button and its enabled state.
    connect(m_email, &QLineEdit::returnPressed, m_model, &SignInModel::sendCode);
    return m_emailSection;
}

QWidget* SignInView::makeCodeSection()
{
    m_codeSection = new QWidget;
    auto* layout = column(m_codeSection, 12);
    m_sentTo = new QLabel;
    m_sentTo->setTextFormat(Qt::RichText);
    m_sentTo->setWordWrap(true);
    layout->addWidget(m_sentTo);
    m_boxes = new CodeBoxes;
    layout->addWidget(m_boxes);
    m_problem = new QLabel;
    LabelStyle::wrap(*m_problem);
    layout->addWidget(m_problem);
    m_codeMessage = new QLabel;
    LabelStyle::wrap(*m_codeMessage);
    layout->addWidget(m_codeMessage);
    auto* actions = row(16);
    m_newCode = new BrenButton(
        localized("Send a new code"), BrenButton::Emphasis::filled, [this] { m_model->resend(); });
    m_resend = new ResendLink([this] { m_model->resend(); });
    m_changeEmail = new LinkButton(
        localized("Change email"), &Palette::link, 12, [this] { m_model->changeEmail(); });
    actions->addWidget(m_newCode);
    actions->addWidget(m_resend);
    actions->addWidget(m_changeEmail);
    actions->addStretch(1);
    layout->addLayout(actions);
    connect(m_boxes, &CodeBoxes::edited, m_model, &SignInModel::editCode);
    connect(m_boxes, &CodeBoxes::confirmed, m_model, &SignInModel::confirmCode);
    connect(m_resend, &ResendLink::countingChanged, this, &SignInView::render);
    return m_codeSection;
}

QWidget* SignInView::makeFooter()
{
    auto* footer = new QWidget;
    auto* layout = column(footer, 6);
    m_rule = new CardDivider(0);
    layout->addWidget(m_rule);
    layout->addSpacing(8);
    auto* line = row(4);
    m_privacy = new QLabel(localized("We don’t store your voice or text."));
    m_learnMore = new LinkButton(localized("Learn more"), &Palette::tertiary, 12, [] {
        // The leading slash replaces whatever path the host address has: a base ending in /app/
        // would still lead to /privacy.
        QDesktopServices::openUrl(
            Preferences::makerHost().resolved(QUrl(QStringLiteral("/privacy"))));
    });
    line->addWidget(m_privacy);
    line->addWidget(m_learnMore);
    line->addStretch(1);
    layout->addLayout(line);
    return footer;
}

void SignInView::connectModel()
{
    for (auto signal : { &SignInModel::phaseChanged, &SignInModel::emailChanged,
             &SignInModel::codeChanged, &SignInModel::busyChanged, &SignInModel::codeProblemChanged,
             &SignInModel::shakesChanged, &SignInModel::offlineChanged,
             &SignInModel::messageChanged, &SignInModel::resendAtChanged })
        connect(m_model, signal, this, &SignInView::render);
    connect(m_model, &SignInModel::phaseChanged, this, &SignInView::focusForPhase);
    connect(m_model, &SignInModel::busyChanged, this, &SignInView::returnToCode);
}

bool SignInView::isCodePhase() const
{
    return m_model->phase().step == SignInModel::Phase::Step::code;
}

// The code's focus sits in the field inside the boxes, not in the boxes themselves. With the focus
// elsewhere, such as on a button, there is no value.
std::optional<SignInView::Field> SignInView::focus() const
{
    if (m_email->hasFocus())
        return Field::email;
    if (m_boxes->field()->hasFocus())
        return Field::code;
    return std::nullopt;
}

// Both lines carry the same message; this is the one in the visible section.
QLabel* SignInView::messageLine() const
{
    return isCodePhase() ? m_codeMessage : m_emailMessage;
}

void SignInView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The phase may have changed while the view was hidden, so the focus is set again on each
    // show.
    focusForPhase();
}

void SignInView::focusForPhase()
{
    if (isCodePhase())
        m_boxes->field()->setFocus(Qt::OtherFocusReason);
    else
        m_email->setFocus(Qt::OtherFocusReason);
}

// A request that ends in the code step, a new code or a refusal alike, leaves the user about
// to type a code: the keyboard goes back to the boxes from wherever it went in this view (the
// button pressed may have gone), but is not taken from elsewhere in the window.
void SignInView::returnToCode()
{
    if (m_model->busy() || !isCodePhase() || !isVisible())
        return;
    const QWidget* current = window()->focusWidget();
    if (current && current != this && !isAncestorOf(current))
        return;
    m_boxes->field()->setFocus(Qt::OtherFocusReason);
}

// A button that turns off while its request runs hands the keyboard to the field of the step
// before it does, so that it never passes through the controls that follow.
void SignInView::handFocusFromBusyButtons()
{
    if (!m_model->busy())
        return;
    const QWidget* focused = window()->focusWidget();
    if (!focused || (focused != m_send && focused != m_newCode && focused != m_resend->button()))
        return;
    if (isCodePhase())
        m_boxes->field()->setFocus(Qt::OtherFocusReason);
    else
        m_email->setFocus(Qt::OtherFocusReason);
}

// A screen reader hears a refused or expired code with the field it concerns: the sentence is
// the code field's description, which it reads out as it changes.
// A code refused once more says so once more.
void SignInView::describeProblem()
{
    QLineEdit* field = m_boxes->field();
    const QString sentence = m_model->codeProblem() ? m_problem->text() : QString();
    if (m_model->shakes() != m_describedShakes && !sentence.isEmpty())
        field->setAccessibleDescription(QString());
    m_describedShakes = m_model->shakes();
    if (field->accessibleDescription() != sentence)
        field->setAccessibleDescription(sentence);
}

void SignInView::render()
{
    const SignInModel& model = *m_model;
    const bool codePhase = isCodePhase();
    m_title->setText(codePhase ? localized("Check your email") : localized("Sign in to Quendle"));
    m_subtitle->setText(codePhase
            ? localized("Enter the code from the email — it works for 10 minutes.")
            : localized("No password — we’ll email you a code."));
    LabelStyle::apply(*m_title, 22, QFont::DemiBold, Palette::ink());
    LabelStyle::apply(*m_subtitle, 13, QFont::Normal, Palette::secondary());
    // The section of the step shows first and takes the keyboard from the one that goes, which
    // would otherwise hand it to the next control on its way.
    QWidget* shown = codePhase ? m_codeSection : m_emailSection;
    QWidget* gone = codePhase ? m_emailSection : m_codeSection;
    shown->setVisible(true);
    if (const QWidget* focused = window()->focusWidget(); focused && gone->isAncestorOf(focused))
        focusForPhase();
    gone->setVisible(false);

    LabelStyle::apply(*m_emailLabel, 13, QFont::Medium, Palette::ink());
    if (m_email->text() != model.email())
        m_email->setText(model.email());
    handFocusFromBusyButtons();
    m_send->setText(model.offline() ? localized("Try again") : localized("Send code"));
    m_send->setEnabled(model.canSendCode());
    m_send->updateGeometry();

    for (QLabel* line : { m_emailMessage, m_codeMessage }) {
        line->setText(model.message().value_or(QString()));
        line->setVisible(model.message().has_value());
        LabelStyle::apply(*line, 12, QFont::Normal, Palette::recording());
    }

    const QString secondary = Palette::secondary().name();
    const QString ink = Palette::ink().name();
    m_sentTo->setFont(DesignFont::system(13));
    m_sentTo->setText(QStringLiteral("<span style=\"color:%1\">%2</span> "
                                     "<span style=\"color:%3; font-weight:500\">%4</span>")
                          .arg(secondary, localized("Code sent to").toHtmlEscaped(), ink,
                              model.phase().email.toHtmlEscaped()));
    m_boxes->display(model.code(), model.codeProblem(), model.shakes());
    const auto problem = model.codeProblem();
    m_problem->setVisible(problem.has_value());
    if (problem == SignInModel::CodeProblem::expired) {
        m_problem->setText(localized("This code has expired. Ask for a new one below."));
        LabelStyle::apply(*m_problem, 12, QFont::Normal, Palette::secondary());
    } else if (problem == SignInModel::CodeProblem::wrong) {
        m_problem->setText(
            localized("That code doesn’t match. Check the latest email and try again."));
        LabelStyle::apply(*m_problem, 12, QFont::Normal, Palette::recording());
    }
    describeProblem();
    // An expired code is replaced at once unless the service asked to wait: then the wait
    // counts down where the button goes.
    m_resend->display(model.resendAt(), model.busy());
    const bool expired = problem == SignInModel::CodeProblem::expired;
    const bool waiting = m_resend->isCounting();
    m_newCode->setVisible(expired && !waiting);
    m_newCode->setEnabled(!model.busy());
    m_resend->setVisible(!expired || waiting);

    m_offline->setVisible(model.offline().has_value());
    m_offline->textLabel()->setText(model.offline().value_or(QString()));
    LabelStyle::apply(*m_privacy, 12, QFont::Normal, Palette::tertiary());
}

} // namespace quendle
