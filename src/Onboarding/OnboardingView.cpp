#include "Onboarding/OnboardingView.h"

#include "Account/AccountSession.h"
#include "Account/SignInModel.h"
#include "DesignSystem/BrenButton.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/CardDivider.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/LinkButton.h"
#include "DesignSystem/Palette.h"
#include "Hotkeys/HotkeyManager.h"
#include "Onboarding/DictationStylePicker.h"
#include "Onboarding/FinishedScreen.h"
#include "Onboarding/LabelStyle.h"
#include "Onboarding/MarkHeader.h"
#include "Onboarding/ProgressCapsules.h"
#include "Onboarding/SignInView.h"
#include "Onboarding/StepRow.h"
#include "Onboarding/TryItField.h"
#include "Platform/Appearance/ColorScheme.h"
#include "Platform/Application/QtApplicationActivation.h"
#include "Support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quendle {

namespace {

// The window manager draws the title bar above the content here, so the strip that keeps the
// content clear of a transparent title bar is only a margin.
constexpr int topStrip = 16;

// The last widget of a subtree in its window's Tab order: a subtree joins the chain whole.
QWidget* lastInFocusChain(QWidget* root)
{
    // The chain is a ring through the whole window, so the walk ends at the first widget outside
    // the subtree. isAncestorOf() is false for root itself, which also ends it when root is the
    // only widget or the window; a root without children is its own last.
    QWidget* last = root;
    for (QWidget* next = root->nextInFocusChain(); root->isAncestorOf(next);
         next = next->nextInFocusChain())
        last = next;
    return last;
}

} // namespace

OnboardingView::OnboardingView(HotkeyManager& hotkeys, std::function<void()> openHotkeySettings,
    std::function<void()> close, OnboardingModel::Environment environment, QWidget* parent)
    : QWidget(parent)
    , m_model(std::make_unique<OnboardingModel>(hotkeys, environment))
    , m_openHotkeySettings(std::move(openHotkeySettings))
    , m_close(std::move(close))
    , m_activation(std::make_unique<QtApplicationActivation>())
{
    setFixedWidth(width);
    setFont(DesignFont::system(13));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addSpacing(topStrip);
    m_screens = new QVBoxLayout;
    m_screens->setContentsMargins(0, 0, 0, 0);
    m_screens->setSpacing(0);
    root->addLayout(m_screens);
    m_checklist = makeChecklist();
    m_screens->addWidget(m_checklist);
    m_screen = Screen::checklist;

    OnboardingModel& model = *m_model;
    for (auto signal : { &OnboardingModel::doneChanged, &OnboardingModel::finishedChanged,
             &OnboardingModel::styleChanged, &OnboardingModel::accountChanged,
             &OnboardingModel::keyRowOpenChanged, &OnboardingModel::waitingOnChanged,
             &OnboardingModel::keyCheckChanged })
        connect(&model, signal, this, &OnboardingView::render);
    // Before the rows redraw: the check button turns off as the check starts, and the key row
    // closes once the key is stored.
    connect(
        &model, &OnboardingModel::keyCheckChanged, this, &OnboardingView::keepFocusThroughKeyCheck);
    connect(&model, &OnboardingModel::doneChanged, this, &OnboardingView::focusAfterKey);
    connect(&hotkeys.store(), &HotkeyStore::bindingsChanged, this, &OnboardingView::render);
    connect(m_activation.get(), &ApplicationActivation::didBecomeActive, &model,
        &OnboardingModel::refresh);
    ColorScheme::observeChanges(this, [this] { render(); });
    render();
}

// Defined here because the header only declares ApplicationActivation, and destroying its
// unique_ptr needs the complete type.
OnboardingView::~OnboardingView() = default;

// The order matters: a finished model keeps the finished screen even when an account is needed.
OnboardingView::Screen OnboardingView::screenFor(const OnboardingModel& model)
{
    if (model.finished())
        return Screen::finished;
    if (model.needsSignIn())
        return Screen::signIn;
    return Screen::checklist;
}

// The total comes from the same steps list that fills the capsules in render(), so text and
// capsules agree. The rows come from checklistSteps() instead.
QString OnboardingView::progressText(const OnboardingModel& model)
{
    if (model.isComplete())
        return localized("All set");
    return QStringLiteral("%1 / %2")
        .arg(model.completedCount())
        .arg(OnboardingModel::steps(ServiceMode::current()).size());
}

// Empty until the finished screen has been made.
QString OnboardingView::tryItText() const
{
    return m_finished ? m_finished->tryIt()->editor()->toPlainText() : QString();
}

// Returns a widget without a parent; the constructor's layout adopts it. The card stays empty here
// and is filled by rebuildRows() on the first render.
QWidget* OnboardingView::makeChecklist()
{
    auto* checklist = new QWidget;
    auto* column = new QVBoxLayout(checklist);
    column->setContentsMargins(32, 4, 32, 28);
    column->setSpacing(22);
    column->addWidget(makeHeader());
    OnboardingModel* model = m_model.get();
    m_picker
        = new DictationStylePicker([model](DictationStyle style) { return model->hotkey(style); },
            [model](DictationStyle style) { model->choose(style); },
            [this] {
                if (m_openHotkeySettings)
                    m_openHotkeySettings();
            });
    column->addWidget(m_picker);
    m_card = new Card;
    column->addWidget(m_card);
    column->addWidget(makeFooter());
    return checklist;
}

// Only the title is fixed here. The subtitle depends on the service mode, so render() sets it.
QWidget* OnboardingView::makeHeader()
{
    auto* header = new MarkHeader;
    m_title = header->title();
    m_title->setText(localized("Let's set Quendle up"));
    m_subtitle = header->subtitle();
    return header;
}

QWidget* OnboardingView::makeFooter()
{
    auto* footer = new QWidget;
    auto* line = new QHBoxLayout(footer);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    auto* progress = new QHBoxLayout;
    progress->setSpacing(10);
    m_capsules = new ProgressCapsules;
    m_count = new QLabel;
    progress->addWidget(m_capsules, 0, Qt::AlignVCenter);
    progress->addWidget(m_count, 0, Qt::AlignVCenter);
    line->addLayout(progress);
    line->addStretch(1);
    // Leaves without calling finish(), so the model does not count the setup as finished.
    m_later = new LinkButton(localized("Later"), &Palette::secondary, 13, [this] {
        if (m_close)
            m_close();
    });
    m_later->setPadding(QMargins(12, 5, 12, 5));
    line->addWidget(m_later);
    // Only tells the model; the finished screen appears when finishedChanged brings render() round
    // again.
    m_start = new BrenButton(
        localized("Start dictating"), BrenButton::Emphasis::filled, [this] { m_model->finish(); });
    line->addWidget(m_start);
    return footer;
}

// Rebuilds only when the list of steps differs, so an ordinary render keeps the rows, and with
// them the keyboard focus. m_rowSteps starts empty, so the first list with a step in it builds
// them.
void OnboardingView::rebuildRows()
{
    const std::vector<OnboardingStep> steps = m_model->checklistSteps();
    if (steps == m_rowSteps)
        return;
    m_rowSteps = steps;
    // Direct children are the rows and dividers; what lies inside them goes along. Deletion is put
    // off because a render may have been started from within one of these rows, whose code would
    // still be running.
    for (QWidget* child : m_card->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->deleteLater();
    m_rows.clear();
    int number = 0;
    // The counter numbers the rows and also tells the first one apart. Three steps give row 1,
    // divider, row 2, divider, row 3.
    for (const OnboardingStep step : steps) {
        if (number > 0)
            m_card->addRow(new CardDivider);
        auto* row = new StepRow(*m_model, step, ++number);
        m_card->addRow(row);
        m_rows.push_back(row);
    }
    // Rows made after the footer would otherwise be reached after it.
    if (!m_rows.empty()) {
        QWidget::setTabOrder(lastInFocusChain(m_rows.back()), m_later);
        // The call before moves only the Later button behind the rows; without this one the start
        // button would keep its old place ahead of them.
        QWidget::setTabOrder(m_later, m_start);
    }
}

void OnboardingView::render()
{
    const OnboardingModel& model = *m_model;
    // Has to come first: it sets m_screen, which decides whether the checklist is refilled. A
    // hidden checklist may be out of date, but it is refilled in the same pass that shows it
    // again.
    showScreen(screenFor(model));
    if (m_screen == Screen::checklist) {
        rebuildRows();
        const bool ownKey = ServiceMode::current() == ServiceMode::ownKey;
        m_subtitle->setText(ownKey
                ? localized("Choose how you like to dictate, grant two permissions and add an "
                            "OpenAI key.")
                : localized(
                    "You’re in. Choose how you like to dictate and grant two permissions."));
        LabelStyle::apply(*m_title, 22, QFont::DemiBold, Palette::ink());
        LabelStyle::apply(*m_subtitle, 13, QFont::Normal, Palette::secondary());
        m_picker->display(model.style());
        std::vector<bool> filled;
        for (const OnboardingStep step : OnboardingModel::steps(ServiceMode::current()))
            filled.push_back(model.isDone(step));
        m_capsules->display(std::move(filled));
        m_count->setText(progressText(model));
        LabelStyle::apply(*m_count, 12, QFont::Normal, Palette::secondary());
        // The button can call finish() only while the model is complete.
        m_start->setEnabled(model.isComplete());
    }
    // The labels repaint themselves, but the background is drawn in paintEvent() and needs this
    // after a scheme change.
    update();
}

void OnboardingView::showScreen(Screen screen)
{
    if (screen == m_screen && (screen != Screen::signIn || m_signIn))
        return;
    const Screen previous = m_screen;
    m_screen = screen;
    if (previous == Screen::signIn)
        retireSignIn();
    m_checklist->setVisible(screen == Screen::checklist);
    if (screen == Screen::signIn && !m_signIn) {
        m_signIn
            = new SignInView(m_model->session(), [model = m_model.get()] { model->refresh(); });
        m_screens->addWidget(m_signIn);
    }
    if (screen == Screen::finished && !m_finished) {
        m_finished = new FinishedScreen(
            *m_model,
            [this] {
                if (m_openHotkeySettings)
                    m_openHotkeySettings();
            },
            [this] {
                if (m_close)
                    m_close();
            });
        m_screens->addWidget(m_finished);
    }
    if (m_signIn)
        m_signIn->setVisible(screen == Screen::signIn);
    if (m_finished)
        m_finished->setVisible(screen == Screen::finished);
    // The keyboard goes on from where the user now is, not from the field that went away.
    if (screen == Screen::checklist && previous != Screen::checklist)
        m_picker->card(m_model->style().value_or(DictationStyle::hold))
            ->setFocus(Qt::OtherFocusReason);
}

StepRow* OnboardingView::row(OnboardingStep step) const
{
    const auto found = std::find_if(
        m_rows.begin(), m_rows.end(), [step](const StepRow* row) { return row->step() == step; });
    return found == m_rows.end() ? nullptr : *found;
}

// A check started from the key row keeps the keyboard in the key's field while it runs and
// after a refusal, where the key can be corrected; the button that started it turns off.
void OnboardingView::keepFocusThroughKeyCheck()
{
    StepRow* key = row(OnboardingStep::key);
    if (!key || !key->keyEntry())
        return;
    using State = OnboardingModel::KeyCheck::State;
    const State state = m_model->keyCheck().state;
    // A screen reader hears the refusal with the field it concerns.
    const QString refusal = state == State::failed ? m_model->keyCheck().message : QString();
    if (key->keyField()->accessibleDescription() != refusal)
        key->keyField()->setAccessibleDescription(refusal);
    const QWidget* focus = window()->focusWidget();
    if (!focus || !key->keyEntry()->isAncestorOf(focus))
        return;
    if (state == State::ok)
        m_focusAfterKey = true;
    else if (state == State::checking || state == State::failed)
        key->keyField()->setFocus(Qt::OtherFocusReason);
}

// Once the key is stored the keyboard goes to the next step that is still to do, else to the
// button that starts dictating: never to "Later", which closes the window.
void OnboardingView::focusAfterKey()
{
    if (!m_focusAfterKey || !m_model->isDone(OnboardingStep::key))
        return;
    m_focusAfterKey = false;
    for (StepRow* next : m_rows) {
        if (!m_model->isDone(next->step()) && next->button()->isVisibleTo(this)) {
            next->button()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (m_start->isEnabled())
        m_start->setFocus(Qt::OtherFocusReason);
    else
        m_picker->card(m_model->style().value_or(DictationStyle::hold))
            ->setFocus(Qt::OtherFocusReason);
}

// The session may turn signed in before the sign-in model's own request has ended (it still
// refreshes the account and calls back): the view goes once that request is over, not before.
void OnboardingView::retireSignIn()
{
    // The member is cleared first, so a new sign-in can get a fresh view while the old one is
    // still waiting for its request.
    QPointer<SignInView> view = m_signIn;
    m_signIn = nullptr;
    if (!view)
        return;
    view->hide();
    if (!view->model().busy()) {
        view->deleteLater();
        return;
    }
    // busyChanged may also report a start, hence the second look at busy(). The signal comes from
    // a model the view owns, so the view must not be deleted until that call has returned.
    connect(&view->model(), &SignInModel::busyChanged, view, [view] {
        if (view && !view->model().busy())
            view->deleteLater();
    });
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->setWindow(window());
    m_model->refresh();
}

// Nothing is polled on behalf of a hidden view; the next showEvent() catches up through refresh().
void OnboardingView::hideEvent(QHideEvent* event)
{
    m_model->stopPolling();
    QWidget::hideEvent(event);
}

// The color is read at paint time, so update() is enough to bring in a new scheme.
void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::window());
}

} // namespace quendle
