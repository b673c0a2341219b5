#include "SettingsView.h"

#include "Account/AccountSession.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/Palette.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Settings/AccountTab.h"
#include "Settings/GeneralTab.h"
#include "Settings/HotkeysTab.h"
#include "Settings/KeptFocus.h"
#include "Settings/ModelTab.h"
#include "Settings/PermissionsTab.h"
#include "Settings/SettingsSelection.h"
#include "Settings/TabBar.h"
#include "Settings/TabPill.h"
#include "Settings/VocabularyTab.h"
#include "Settings/VocabularyTabModel.h"
#include "Support/Localized.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

namespace quendle {

namespace {

// Own-key mode shows the Model tab, service mode (also when nothing is stored) the Account
// tab; read from the stored setting at every call, as the account area does.
bool isOwnKeyMode()
{
    return UserDefaults::standard().string(QStringLiteral("serviceMode"))
        == QStringLiteral("ownKey");
}

// A rectangle filled with a palette colour read at paint time, so it follows the desktop's
// colour scheme; rounded when a radius is given.
class FilledArea final : public QWidget {
public:
    FilledArea(std::function<QColor()> colour, double radius = 0, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_colour(std::move(colour))
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, m_colour());
    }

private:
    std::function<QColor()> m_colour;
    double m_radius;
};

} // namespace

QString SettingsView::Tab::title() const
{
    switch (m_value) {
    case general:
        return localized("General");
    case keys:
        return localized("Hotkeys");
    case model:
        return localized("Model");
    case dictionary:
        return localized("Vocabulary");
    case permissions:
        return localized("Permissions");
    case account:
        return localized("Account");
    }
    return {};
}

std::vector<SettingsView::Tab> SettingsView::Tab::visible()
{
    if (isOwnKeyMode())
        return { general, keys, model, dictionary, permissions };
    return { general, keys, dictionary, permissions, account };
}

SettingsView::SettingsView(HotkeyManager* hotkeys, SettingsSelection& selection, QWidget* parent)
    : QWidget(parent)
    , m_hotkeys(hotkeys)
    , m_selection(selection)
{
    setFixedWidth(width);
    setFont(DesignFont::system(13));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeTitleBar());
    column->addWidget(makeSeparator());
    column->addWidget(makeContentArea(), 1);
    buildTabBar();
    buildContent();
    connect(&m_selection, &SettingsSelection::tabChanged, this, [this] {
        buildTabBar();
        buildContent();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && m_content->widget()->isAncestorOf(now))
            revealFocusSoon();
    });
}

// Tab within the page scrolls it by itself, but not the focus that comes in from the tab bar
// or wraps round from the window's end, nor the one a rebuild hands on. Shown once the focus
// has settled and the page is laid out: a rebuild may pass it on more than once.
void SettingsView::revealFocusSoon()
{
    if (m_revealPending)
        return;
    m_revealPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_revealPending = false;
            QWidget* focus = QApplication::focusWidget();
            if (!focus || !m_content->widget()->isAncestorOf(focus))
                return;
            m_content->widget()->layout()->activate();
            m_content->ensureWidgetVisible(focus);
        },
        Qt::QueuedConnection);
}

QWidget* SettingsView::tabContent() const
{
    return m_tabView;
}

// A pill or a tab view may be the one whose click led here, so it goes once its event is done.
void SettingsView::discard(QWidget* widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::window());
}

void SettingsView::showEvent(QShowEvent* event)
{
    // The service mode may have changed while the window was away.
    buildTabBar();
    QWidget::showEvent(event);
}

QWidget* SettingsView::makeTitleBar()
{
    auto* bar = new FilledArea(&Palette::titleBar);
    bar->setFixedHeight(titleBarHeight);
    auto* centring = new QHBoxLayout(bar);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* group = new TabBar;
    m_pillRow = new QHBoxLayout(group);
    m_pillRow->setContentsMargins(3, 3, 3, 3);
    m_pillRow->setSpacing(2);
    centring->addWidget(group, 0, Qt::AlignCenter);
    return bar;
}

QWidget* SettingsView::makeSeparator()
{
    auto* divider = new FilledArea(&Palette::hairline);
    divider->setFixedHeight(1);
    return divider;
}

QScrollArea* SettingsView::makeContentArea()
{
    m_content = new QScrollArea;
    m_content->setFrameShape(QFrame::NoFrame);
    m_content->setWidgetResizable(true);
    m_content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes from the tab bar to the page's first control: the frame itself has no name to
    // read and shows no focus. Tabbing through the page still scrolls it.
    m_content->setFocusPolicy(Qt::NoFocus);
    auto* inset = new QWidget;
    auto* layout = new QVBoxLayout(inset);
    layout->setContentsMargins(contentInset, 20, contentInset, 24);
    layout->setSpacing(0);
    m_content->setWidget(inset);
    // The view's own background shows through.
    m_content->viewport()->setAutoFillBackground(false);
    inset->setAutoFillBackground(false);
    return m_content;
}

void SettingsView::buildTabBar()
{
    // The pill chosen from the keyboard keeps the focus in its new make.
    QWidget& bar = *m_pillRow->parentWidget();
    const KeptFocus focus(bar);
    for (TabPill* pill : m_pills)
        discard(pill);
    m_pills.clear();
    for (const Tab tab : Tab::visible()) {
        const bool isSelected = tab == m_selection.tab();
        auto* pill = new TabPill(tab.title(), isSelected, [this, tab] {
            if (m_selection.tab() != tab)
                m_selection.setTab(tab);
        });
        pill->setObjectName(tab.rawValue());
        m_pillRow->addWidget(pill);
        pill->show();
        m_pills.push_back(pill);
    }
    focus.restore(bar);
}

// The content follows the selection alone: a selected tab that the tab bar does not show is
// still shown, with no pill highlighted.
void SettingsView::buildContent()
{
    if (m_tabView)
        discard(m_tabView);
    m_tabView = makeTabView(m_selection.tab());
    // The Account tab's sign-in screen reaches beyond the other tabs' content on either side;
    // the tab insets the rest of its content itself.
    const int side = contentInset - (m_selection.tab() == Tab::account ? AccountTab::reach : 0);
    QLayout* column = m_content->widget()->layout();
    const QMargins margins = column->contentsMargins();
    column->setContentsMargins(side, margins.top(), side, margins.bottom());
    column->addWidget(m_tabView);
    m_tabView->show();
}

// Made afresh each time the tab is selected, with a model of its own.
QWidget* SettingsView::makeTabView(Tab tab)
{
    QWidget* view = nullptr;
    switch (tab) {
    case Tab::general:
        view = new GeneralTab(m_hotkeys);
        break;
    case Tab::keys:
        view = new HotkeysTab(*m_hotkeys, [this] {
            if (m_selection.tab() != Tab::permissions)
                m_selection.setTab(Tab::permissions);
        });
        break;
    case Tab::model:
        view = new ModelTab;
        break;
    case Tab::dictionary:
        view = new VocabularyTab(std::make_unique<VocabularyTabModel>());
        break;
    case Tab::permissions:
        view = new PermissionsTab;
        break;
    case Tab::account:
        view = new AccountTab(AccountSession::shared());
        break;
    }
    view->setObjectName(tab.rawValue());
    view->setAccessibleName(tab.title());
    return view;
}

} // namespace quendle
