/*
 * Decides whether the on-device notice is due, then builds its window and places it by the tray
 * icon or the pointer. An end date that differs from the one in the user defaults is stored there
 * and passed on to be shown; the same date again shows nothing. The window deletes itself when
 * closed, so the one piece of shared state is a guarded pointer to it, which turns null once the
 * window is gone.
 */
#include "App/OfflineNotice.h"

#include "App/OfflineNoticeView.h"
#include "Platform/Defaults/UserDefaults.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace quendle {

namespace {
const QString shownForKey = QStringLiteral("offlineNoticeShownFor");

QPointer<OfflineNoticeView>& popover()
{
    static QPointer<OfflineNoticeView> view;
    return view;
}

// Below the tray icon when the tray tells where it is, else below the pointer; always on the
// screen.
QPoint placement(const QRect& anchor, const QSize& size)
{
    const auto under = anchor.isValid() ? QPoint(anchor.center().x(), anchor.bottom() + 4)
                                        : QCursor::pos() + QPoint(0, 16);
    auto* screen = QGuiApplication::screenAt(under);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Centred under the anchor: an icon at x 100, 24 wide, has its centre at 111, so a notice 330
    // wide starts at -54, and the clamp below moves it to 8 on a screen whose left edge is 0.
    QPoint corner(under.x() - size.width() / 2, under.y());
    if (!screen)
        return corner;
    const auto area = screen->availableGeometry();
    // A tray at the bottom of the screen: the notice opens above it.
    if (corner.y() + size.height() > area.bottom())
        corner.setY((anchor.isValid() ? anchor.top() : QCursor::pos().y()) - 4 - size.height());
    // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
    // requires, when the notice is wider than the area.
    corner.setX(std::clamp(
        corner.x(), area.left() + 8, std::max(area.left() + 8, area.right() - size.width() - 8)));
    corner.setY(std::clamp(
        corner.y(), area.top() + 8, std::max(area.top() + 8, area.bottom() - size.height() - 8)));
    return corner;
}
} // namespace

const QString OfflineNotice::contactMailbox = QStringLiteral("support@quendle.app");

void OfflineNotice::showIfNeeded(const std::optional<QDateTime>& until)
{
    // Called before the checks, so listeners also hear of a period that ended or was already
    // announced.
    if (modeChanged)
        modeChanged();
    if (!until)
        return;
    auto& defaults = UserDefaults::standard();
    if (defaults.date(shownForKey) == *until)
        return;
    defaults.setDate(shownForKey, *until);
    show(*until);
}

void OfflineNotice::show(const QDateTime& until)
{
    const auto where = anchor ? anchor() : std::nullopt;
    if (!where)
        return;
    close();
    auto* view = new OfflineNoticeView(until);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->onClose = [] { OfflineNotice::close(); };
    view->fitToContent();
    // The size must be final here, since the placement centres and flips the window by it.
    view->move(placement(*where, view->size()));
    popover() = view;
    view->showWithoutFocus();
}

OfflineNoticeView* OfflineNotice::current()
{
    return popover();
}

void OfflineNotice::close()
{
    if (auto view = popover())
        view->close();
}

} // namespace quendle
