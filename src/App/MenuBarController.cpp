#include "App/MenuBarController.h"

#include "App/OfflineNotice.h"
#include "App/SystemTrayIcon.h"
#include "DesignSystem/Palette.h"
#include "Dictation/TranscriptHistory.h"
#include "Platform/Appearance/ColorScheme.h"
#include "Support/Localized.h"
#include "Support/Log.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace quendle {

namespace {

// Menu texts treat "&" as the mark of a keyboard accelerator; dictated text is shown as it is.
QString literal(QString text)
{
    // Doubling makes Qt draw a single one: "R&D" becomes "R&&D" and is shown as "R&D".
    return text.replace(u'&', QStringLiteral("&&"));
}

// Accepts a null item and leaves an item that already has this text alone, so repeated pushes do
// not disturb an open menu.
void setText(QAction* action, const QString& text)
{
    if (action && action->text() != text)
        action->setText(text);
}

void setVisible(QAction* action, bool visible)
{
    if (action && action->isVisible() != visible)
        action->setVisible(visible);
}

// A tray menu draws no coloured text; a warning line carries an amber dot instead.
QIcon lineIcon(bool warning)
{
    if (!warning)
        return {};
    // The circle is 8 wide and starts at 4, which leaves 4 on each side of the 16-pixel image and
    // centres it.
    QPixmap dot(16, 16);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::warningDot());
    painter.drawEllipse(QRectF(4, 4, 8, 8));
    return QIcon(dot);
}

// Shows a status line with or without the warning dot. The item must exist: its property is read
// without a null check.
void showLine(QAction* action, const QString& text, bool warning)
{
    setText(action, literal(text));
    // The item remembers its last warning state in a property. It is invalid before the first
    // call, so the icon is set then, and later only when the state changes.
    const auto shown = action->property("warning");
    if (!shown.isValid() || shown.toBool() != warning) {
        action->setProperty("warning", warning);
        action->setIcon(lineIcon(warning));
    }
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

MenuBarController::MenuBarController(TranscriptHistory& history,
    std::function<void()> onPrimaryAction, std::function<void()> onOpenSettings,
    std::function<void()> onQuit, std::unique_ptr<TrayIcon> tray, Services services)
    : m_history(history)
    , m_onPrimaryAction(std::move(onPrimaryAction))
    , m_onOpenSettings(std::move(onOpenSettings))
    , m_onQuit(std::move(onQuit))
    , m_tray(tray ? std::move(tray) : std::make_unique<SystemTrayIcon>())
    , m_services(std::move(services))
{
    // This is the one service without a default in the struct, and accountLineClicked calls it
    // without a test.
    if (!m_services.showOfflineNotice)
        m_services.showOfflineNotice = [](const QDateTime& until) { OfflineNotice::show(until); };
    // Image and menu are in place before the tray is shown.
    applyIcon();
    makeMenu();
    m_tray->setMenu(m_menu.get());
    applyToolTip();
    m_tray->show();

    // The tray keeps the image it got: a new scheme needs a new image.
    ColorScheme::observeChanges(this, [this] { applyIcon(); });

    // These hooks are static and can outlive this object, hence the guarded pointer. A controller
    // created later takes them over.
    QPointer<MenuBarController> self(this);
    OfflineNotice::anchor = [self]() -> std::optional<QRect> {
        // Without a tray there is no position to report, so the notice gets no anchor.
        if (!self || !self->m_tray->isAvailable())
            return std::nullopt;
        return self->m_tray->geometry();
    };
    OfflineNotice::modeChanged = [self] {
        if (self)
            self->refreshReadiness();
    };

    if (m_tray->isAvailable())
        appLog().log(QStringLiteral("status item created, hasImage=%1 visible=%2")
                         .arg(flag(m_pushedIcon.has_value()), flag(m_tray->isVisible())));
    else
        appLog().error(
            QStringLiteral("status item has no button - nothing will appear in the menu bar"));
}

// Uses the default services: permissions count as granted, service mode is off and there is no
// account line.
MenuBarController::MenuBarController(TranscriptHistory& history,
    std::function<void()> onPrimaryAction, std::function<void()> onOpenSettings,
    std::function<void()> onQuit, std::unique_ptr<TrayIcon> tray)
    : MenuBarController(history, std::move(onPrimaryAction), std::move(onOpenSettings),
        std::move(onQuit), std::move(tray), Services())
{
}

MenuBarController::~MenuBarController() = default;

// The title names what a click will do in this activity, not the activity itself. Idle leaves the
// switch for the return at the end.
QString MenuBarController::actionTitle(Activity activity)
{
    switch (activity) {
    case Activity::recording:
        return localized("Stop Recording");
    case Activity::transcribing:
        return localized("Cancel Transcription");
    case Activity::idle:
        break;
    }
    return localized("Start Recording");
}

void MenuBarController::makeMenu()
{
    // The menu owns its items; the members are plain pointers for changing text and visibility
    // later. The order of the calls is the order shown.
    m_menu = std::make_unique<QMenu>();
    m_menu->setToolTipsVisible(true);
    m_accountLine = m_menu->addAction(QString(), this, [this] { accountLineClicked(); });
    m_accountSeparator = m_menu->addSeparator();
    m_handsFreeLine = m_menu->addAction(QString());
    // Disabled because the line only informs and has no click handler.
    m_handsFreeLine->setEnabled(false);
    m_handsFreeSeparator = m_menu->addSeparator();
    m_actionItem
        = m_menu->addAction(localized("Start Recording"), this, [this] { m_onPrimaryAction(); });
    // The callback is looked up at the click because the delegate assigns it after construction.
    m_cancelItem = m_menu->addAction(localized("Cancel Recording"), this, [this] {
        if (onCancel)
            onCancel();
    });
    m_menu->addSeparator();
    m_recentMenu = m_menu->addMenu(localized("Recent Dictations"));
    m_recentMenu->setToolTipsVisible(true);
    m_menu->addSeparator();
    m_updateItem
        = m_menu->addAction(localized("Check for Updates…"), this, [this] { updateClicked(); });
    m_settingsItem
        = m_menu->addAction(localized("Settings…"), this, [this] { m_onOpenSettings(); });
    m_settingsItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_menu->addSeparator();
    m_quitItem = m_menu->addAction(localized("Quit Quendle"), this, [this] { m_onQuit(); });
    m_quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // These items appear only once a hands-free status or an account line calls for them.
    for (auto* hidden :
        { m_accountLine, m_accountSeparator, m_handsFreeLine, m_handsFreeSeparator, m_cancelItem })
        hidden->setVisible(false);
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(); });
    rebuildRecent();
}

void MenuBarController::setActivity(Activity activity)
{
    m_activity = activity;
    // During hands-free dictation the title stays "Stop and Insert". The stored activity supplies
    // the right title when setHandsFree later clears the status.
    if (!m_handsFree)
        setText(m_actionItem, actionTitle(activity));
    applyIcon();
}

void MenuBarController::refreshReadiness()
{
    applyIcon();
}

void MenuBarController::applyIcon()
{
    using State = MenuBarIcon::State;
    // The first match wins: recording, then a missing permission, then on-device use, then idle.
    // Recording with a permission missing therefore still shows the recording icon. Transcribing
    // has no icon of its own and takes one of the last three. The on-device period counts only in
    // service mode.
    if (m_activity == Activity::recording)
        m_iconState = State::recording;
    else if (!m_services.permissionsGranted())
        m_iconState = State::needsAttention;
    else if (m_services.onDeviceUntil() && m_services.isServiceMode())
        m_iconState = State::offline;
    else
        m_iconState = State::idle;
    // Pushed even while no tray is there: a panel that starts after the program shows it then.
    // The ink follows the desktop's scheme, so a change of scheme is a change of icon too.
    const auto pushed = std::pair(m_iconState, Palette::isDark());
    // The first call always pushes, since nothing is stored yet. After that, going from idle on
    // dark to idle on light pushes again, while a repeated idle on dark does not.
    if (m_pushedIcon == pushed)
        return;
    m_pushedIcon = pushed;
    m_tray->setIcon(MenuBarIcon::trayIcon(m_iconState));
}

void MenuBarController::applyToolTip()
{
    // The tray shows no text beside its icon: the hands-free clock goes into the tooltip.
    auto text = localized("Quendle");
    if (m_handsFree)
        text += u' ' + HandsFree::clock(m_handsFree->elapsed);
    // Unlike the icon, the tooltip is set only while a tray is there.
    if (m_tray->isAvailable())
        m_tray->setToolTip(text);
}

void MenuBarController::setHandsFree(const std::optional<HandsFree>& status)
{
    // Both comparisons need the previous status, so they are made before it is overwritten.
    const bool presenceChanged = status.has_value() != m_handsFree.has_value();
    // Clocks are compared as shown text, so updates that leave the displayed time the same do not
    // touch the tooltip.
    const bool clockChanged = !m_handsFree || !status
        || HandsFree::clock(status->elapsed) != HandsFree::clock(m_handsFree->elapsed);
    m_handsFree = status;
    if (clockChanged)
        applyToolTip();
    if (status) {
        const auto line = status->menuLine();
        showLine(m_handsFreeLine, line.text, line.warning);
    }
    // What follows is needed only when hands-free dictation begins or ends, not for an update in
    // between.
    if (!presenceChanged)
        return;
    for (auto* item : { m_handsFreeLine, m_handsFreeSeparator, m_cancelItem })
        setVisible(item, status.has_value());
    setText(m_actionItem, status ? localized("Stop and Insert") : actionTitle(m_activity));
    // The account line is hidden at the start but not brought back at the end; the next opening of
    // the menu does that.
    if (status) {
        setVisible(m_accountLine, false);
        setVisible(m_accountSeparator, false);
    }
}

void MenuBarController::menuNeedsUpdate()
{
    rebuildRecent();
    // Skipped during hands-free dictation, as it could bring back the line that setHandsFree has
    // hidden.
    if (!m_handsFree)
        updateAccountLine();
    if (m_services.isServiceMode())
        m_services.refreshAccount();
}

void MenuBarController::historyChanged()
{
    rebuildRecent();
}

void MenuBarController::updateAccountLine()
{
    std::optional<DictationNotice::MenuLine> line;
    // Outside service mode the line stays empty and is hidden. In service mode a missing sign-in
    // comes before whatever the account status would say.
    if (m_services.isServiceMode()) {
        if (!m_services.isSignedIn())
            line = DictationNotice::MenuLine { localized("Sign in to start dictating"), true };
        else
            line = m_services.statusMenuLine();
    }
    setVisible(m_accountLine, line.has_value());
    setVisible(m_accountSeparator, line.has_value());
    if (line)
        showLine(m_accountLine, line->text, line->warning);
}

void MenuBarController::accountLineClicked()
{
    // While an on-device period is set, the click explains it with its end time; otherwise it
    // leads to the account page, if a callback is installed.
    if (const auto until = m_services.onDeviceUntil())
        m_services.showOfflineNotice(*until);
    else if (onOpenAccount)
        onOpenAccount();
}

void MenuBarController::rebuildRecent()
{
    if (!m_recentMenu)
        return;
    // Clearing deletes the old items, so no pointer to an entry of this submenu may be kept across
    // a rebuild.
    m_recentMenu->clear();
    const auto& entries = m_history.entries();
    if (entries.isEmpty()) {
        // A disabled placeholder, so the submenu is not empty.
        m_recentMenu->addAction(localized("Nothing dictated yet"))->setEnabled(false);
        return;
    }
    for (const auto& entry : entries) {
        // Only the label is shortened and escaped; the tooltip and the clipboard get the whole
        // entry.
        auto* item = m_recentMenu->addAction(literal(TranscriptHistory::menuLabel(entry, 45)));
        item->setToolTip(entry);
        // The item copies its own text: the history may have moved on while the menu was open.
        connect(item, &QAction::triggered, this,
            [entry] { TranscriptHistory::copyToClipboard(entry); });
    }
}

void MenuBarController::setUpdateState(const Updater::State& state)
{
    m_updateState = state;
    if (!m_updateItem)
        return;
    using Kind = Updater::State::Kind;
    switch (state.kind()) {
    case Kind::available:
        setText(m_updateItem, localized("Install Update") + u' ' + literal(state.feed()->version));
        break;
    case Kind::idle:
        setText(m_updateItem, localized("Check for Updates…"));
        break;
    case Kind::checking:
        setText(m_updateItem, localized("Checking for Updates…"));
        break;
    case Kind::installing:
        setText(m_updateItem, localized("Installing Update…"));
        break;
    }
    m_updateItem->setEnabled(state.kind() == Kind::available || state.kind() == Kind::idle);
}

void MenuBarController::updateClicked()
{
    const auto& callback = m_updateState.kind() == Updater::State::Kind::available
        ? onInstallUpdate
        : onCheckForUpdates;
    // Empty until the delegate has wired the updater; a click before that does nothing.
    if (callback)
        callback();
}

} // namespace quendle
