#include "AccountTab.h"

#include "Account/AccountSession.h"
#include "Account/AccountSummary.h"
#include "DesignSystem/BrenButton.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/LinkButton.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/ReturnPress.h"
#include "Onboarding/SignInView.h"
#include "Preferences/Preferences.h"
#include "Settings/SettingsText.h"
#include "Settings/TabPill.h"
#include "Support/Localized.h"
#include "Support/Text.h"
#include "Transcription/TranscriptionError.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QShowEvent>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace quendle {

namespace {

// `path` begins with a slash, so resolving it keeps the scheme and host and replaces the whole
// path.
void openPage(const QString& path)
{
    QDesktopServices::openUrl(Preferences::makerHost().resolved(QUrl(path)));
}

// The round avatar with the first letter of the e-mail address.
class Avatar final : public QWidget {
public:
    explicit Avatar(QString letter)
        : m_letter(std::move(letter))
    {
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::selection());
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Palette::secondary());
        painter.setFont(DesignFont::system(14, QFont::DemiBold));
        painter.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

// The ring that marks the on-device panel.
class Ring final : public QWidget {
public:
    Ring() { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on its path, so the ellipse is inset by half the 1.5 width: a 6.5
        // wide path gives a ring that fills exactly 8 and is not clipped at the edges.
        painter.setPen(QPen(Palette::ink(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
};

// A rounded panel in the quiet selection colour.
class Panel final : public QWidget {
public:
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ControlDrawing::fillRounded(painter, QRectF(rect()), 11, Palette::selection());
    }
};

// A wrapping paragraph that ends in a link and opens it wherever it is clicked, and from the
// keyboard too. Assistive technology finds a button named after the link, with the sentence
// before it as its description; the text is drawn here, so no label stands beside it.
class ParagraphLink final : public QAbstractButton {
public:
    ParagraphLink(const QString& sentence, const QString& link, std::function<void()> action)
        : m_sentence(sentence)
    {
        setText(link);
        setAccessibleDescription(sentence);
        setFont(DesignFont::system(12.5));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        ReturnPress::install(*this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return int(std::ceil(document(width)->size().height()));
    }
    QSize sizeHint() const override
    {
        const int width = std::max(this->width(), 200);
        return { width, heightForWidth(width) };
    }
    QSize minimumSizeHint() const override { return { 100, heightForWidth(100) }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        document(width())->drawContents(&painter);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QAbstractButton::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QAbstractButton::focusOutEvent(event);
        update();
    }

private:
    // The sentence in the secondary colour, the link in the accent, underlined while focused.
    std::unique_ptr<QTextDocument> document(int width) const
    {
        auto document = std::make_unique<QTextDocument>();
        document->setDefaultFont(font());
        document->setDocumentMargin(0);
        const QString link = hasFocus() ? QStringLiteral("<u>%1</u>").arg(text().toHtmlEscaped())
                                        : text().toHtmlEscaped();
        document->setHtml(
            QStringLiteral("<span style=\"color:%1\">%2 </span>"
                           "<span style=\"color:%3\">%4</span>")
                .arg(Palette::secondary().name(QColor::HexRgb), m_sentence.toHtmlEscaped(),
                    Palette::link().name(QColor::HexRgb), link));
        document->setTextWidth(width);
        return document;
    }

    QString m_sentence;
};

} // namespace

AccountTab::AccountTab(AccountSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&m_session, &AccountSession::isSignedInChanged, this, &AccountTab::render);
    connect(&m_session, &AccountSession::statusChanged, this, &AccountTab::render);
    // Only a visible tab refreshes when the program becomes active; a hidden one does so at its
    // next showEvent. With `this` as context the connection ends with the tab.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && isVisible())
                refreshInTask();
        });
    m_content = currentContent();
    render();
}

AccountTab::~AccountTab()
{
    m_appearRefresh.cancel();
}

// `m_view` is the holder from makeSignIn(), so the screen is looked up among its children. Null
// while waiting or signed in.
SignInView* AccountTab::signInView() const
{
    return m_content == Content::signIn && m_view ? m_view->findChild<SignInView*>() : nullptr;
}

// The refresh of an appearance belongs to it: leaving the tab first cancels it.
void AccountTab::showEvent(QShowEvent* event)
{
    // Spontaneous events come from the window system, for example when the window is minimised or
    // restored. They neither start nor cancel a refresh here; only a show or hide made within the
    // program, such as a change of tab, counts as an appearance.
    if (!event->spontaneous()) {
        m_appearRefresh.cancel();
        // The task may still run when the session is gone, so it holds a guarded pointer and
        // checks it before the call.
        QPointer<AccountSession> session(&m_session);
        m_appearRefresh = TaskHandle::start([session](CancelToken token) -> QCoro::Task<> {
            if (session && !token.isCancelled())
                co_await session->refresh();
        });
    }
    QWidget::showEvent(event);
}

void AccountTab::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous())
        m_appearRefresh.cancel();
    QWidget::hideEvent(event);
}

// Unlike the refresh of an appearance, this one is not kept in `m_appearRefresh`, so hideEvent and
// the destructor do not cancel it.
void AccountTab::refreshInTask()
{
    QPointer<AccountSession> session(&m_session);
    TaskHandle::start([session](CancelToken) -> QCoro::Task<> {
        if (session)
            co_await session->refresh();
    });
}

// Being signed in is tested first, so a status left from before never shows the account page to
// someone signed out. After a sign-in the usual path is signIn, then waiting while the status is
// empty, then signedIn once it arrives.
AccountTab::Content AccountTab::currentContent() const
{
    if (!m_session.isSignedIn())
        return Content::signIn;
    return m_session.status() ? Content::signedIn : Content::waiting;
}

// The sign-in screen stays while nothing else is to be shown, so typed text survives. The new
// content comes before the old one goes, so that the keyboard moves once, straight to where
// it belongs, and never through the controls around the tab.
void AccountTab::render()
{
    const Content content = currentContent();
    if (m_view && content == Content::signIn && m_content == Content::signIn)
        return;
    const QWidget* focused = window()->focusWidget();
    const bool heldHere = focused && isAncestorOf(focused);
    const QPointer<QWidget> old = m_view;
    m_content = content;
    switch (content) {
    case Content::signIn:
        m_view = makeSignIn();
        break;
    case Content::waiting:
        m_view = makeWaiting();
        break;
    case Content::signedIn:
        m_view = makeSignedIn(*m_session.status());
        break;
    }
    const int inset = content == Content::signIn ? 0 : reach;
    m_column->setContentsMargins(inset, 0, inset, 0);
    m_column->addWidget(m_view);
    // The sign-in screen gives its address field the keyboard as it is shown.
    m_view->show();
    if (heldHere && content != Content::signIn)
        keepFocusOnTheTab();
    if (old) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
}

// Once signed in, the keyboard stays with the Account tab itself (its pill, where the window
// has one) rather than falling on "Sign out" or on whatever follows the tab.
void AccountTab::keepFocusOnTheTab()
{
    for (TabPill* pill : window()->findChildren<TabPill*>()) {
        if (pill->isSelected() && pill->isVisible()) {
            pill->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

QWidget* AccountTab::makeSignIn()
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SignInView(m_session, [this] { refreshInTask(); }));
    layout->addStretch(1);
    return holder;
}

QWidget* AccountTab::makeWaiting()
{
    auto* area = new QWidget;
    area->setMinimumHeight(120);
    auto* layout = new QVBoxLayout(area);
    auto* spinner = new QProgressBar;
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage. With its text
    // off, the accessible name is all a screen reader has to announce.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(60, 6);
    spinner->setAccessibleName(localized("Loading the account"));
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return area;
}

QWidget* AccountTab::makeSignedIn(const AccountStatus& status)
{
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addWidget(makeIdentity(status));
    if (QWidget* usage = makeUsage(status))
        column->addWidget(usage);

    auto* privacy = new QHBoxLayout;
    privacy->setSpacing(4);
    privacy->addWidget(SettingsText::label(
        localized("We don’t store your voice or text."), 12, QFont::Normal, &Palette::tertiary));
    privacy->addWidget(new LinkButton(localized("Learn more"), &Palette::tertiary, 12,
        [] { openPage(QStringLiteral("/privacy")); }));
    privacy->addStretch(1);
    column->addLayout(privacy);

    auto* links = new QHBoxLayout;
    links->setSpacing(14);
    links->addWidget(new LinkButton(localized("Privacy Policy"), &Palette::tertiary, 12,
        [] { openPage(QStringLiteral("/privacy")); }));
    links->addWidget(new LinkButton(localized("Terms of Service"), &Palette::tertiary, 12,
        [] { openPage(QStringLiteral("/terms")); }));
    links->addStretch(1);
    column->addLayout(links);
    column->addStretch(1);
    return view;
}

QWidget* AccountTab::makeIdentity(const AccountStatus& status)
{
    auto* card = new Card;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("identity"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto* avatar = new Avatar(text::leftCharacters(status.email, 1).toUpper());
    avatar->setObjectName(QStringLiteral("avatar"));
    row->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* email = SettingsText::label(status.email, 13, QFont::Medium, &Palette::ink);
    email->setObjectName(QStringLiteral("email"));
    texts->addWidget(email);
    texts->addWidget(SettingsText::label(
        localized("Signed in with an email code"), 12, QFont::Normal, &Palette::secondary));
    row->addLayout(texts, 1);
    QPointer<AccountSession> session(&m_session);
    auto* signOut = new BrenButton(localized("Sign out"), BrenButton::Emphasis::normal, [session] {
        TaskHandle::start([session](CancelToken) -> QCoro::Task<> {
            if (session)
                co_await session->signOut();
        });
    });
    signOut->setObjectName(QStringLiteral("signOut"));
    row->addWidget(signOut);
    card->addRow(content);
    return card;
}

// Left out when there is nothing to show in it.
QWidget* AccountTab::makeUsage(const AccountStatus& status)
{
    const AccountSummary summary(status);
    if (!summary.stat && !summary.offlineUntil)
        return nullptr;
    auto* card = new Card;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);
    if (summary.stat) {
        auto* stat = SettingsText::label(*summary.stat, 13, QFont::Medium, &Palette::ink);
        stat->setObjectName(QStringLiteral("stat"));
        column->addWidget(stat);
    }
    if (summary.offlineUntil)
        column->addWidget(makeOnDevicePanel(*summary.offlineUntil));
    card->addRow(content);
    return card;
}

QWidget* AccountTab::makeOnDevicePanel(const QDateTime& until)
{
    auto* panel = new Panel;
    panel->setObjectName(QStringLiteral("onDevice"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* ringColumn = new QVBoxLayout;
    ringColumn->setContentsMargins(0, 4, 0, 0);
    ringColumn->addWidget(new Ring);
    ringColumn->addStretch(1);
    row->addLayout(ringColumn);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(
        SettingsText::label(localized("Offline mode until") + u' ' + TranscriptionError::day(until),
            13, QFont::Medium, &Palette::ink));
    QPointer<AccountSession> session(&m_session);
    auto* paragraph = new ParagraphLink(localized("Temporary, because of very heavy dictation this "
                                                  "month. Transcription runs on your device."),
        localized("Learn more"), [session, until] {
            if (session)
                session->openOfflineNotice(until);
        });
    paragraph->setObjectName(QStringLiteral("onDeviceParagraph"));
    texts->addWidget(paragraph);
    row->addLayout(texts, 1);
    return panel;
}

} // namespace quendle
