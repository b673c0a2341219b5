#include "HUD/OverlayHUD.h"

#include "HUD/HUDContentView.h"
#include "HUD/NonActivatingPanel.h"
#include "HUD/OverlayPlacement.h"
#include "Preferences/Preferences.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>
#include <cmath>
#include <limits>

namespace quendle {

namespace {

// Rounds up so that a fractional text width is not cut off: 190.2 by 30 becomes 191 by 30.
QSize pixelSize(const QSizeF& size)
{
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

QList<OverlayPlacement::Screen> desktopScreens()
{
    QList<OverlayPlacement::Screen> screens;
    // The primary screen stands first: it is the one used when the pointer is on none.
    auto all = QGuiApplication::screens();
    if (auto* primary = QGuiApplication::primaryScreen()) {
        all.removeAll(primary);
        all.prepend(primary);
    }
    for (auto* screen : all)
        screens.append({ QRectF(screen->geometry()), QRectF(screen->availableGeometry()) });
    return screens;
}

QPainterPath roundedPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath capsulePath(const QRectF& rect)
{
    return roundedPath(rect, rect.height() / 2);
}
} // namespace

OverlayHUD::OverlayHUD(Clock& clock)
    : m_clock(clock)
{
}

OverlayHUD::~OverlayHUD() = default;

void OverlayHUD::show(const State& state)
{
    if (Preferences::hudPosition() == HUDPosition::off) {
        // Switched off during a dictation: what stands would otherwise stay, since the state
        // that replaces it is not shown and a pill has no timer of its own.
        if (m_state) {
            const auto status = m_handsFree;
            hide();
            m_handsFree = status;
        }
        return;
    }
    m_dismiss.stop();
    if (!m_panel)
        makePanel();
    m_state = state;
    m_content->apply(state);
    m_content->setHandsFree(
        state.kind() == State::Kind::recording ? m_handsFree : std::optional<HandsFree>());
    applyPassThrough();
    place();
    m_panel->orderFront();
    if (const auto delay = state.showsFor())
        m_dismiss = m_clock.singleShot(*delay, [this] { hide(); });
}

void OverlayHUD::place()
{
    const auto panelSize = pixelSize(size(*m_state));
    m_panel->resize(panelSize);
    m_content->resize(panelSize);
    applyShape();
    reposition();
}

// An X window stays where it was when the screen shrinks under it, or goes away.
void OverlayHUD::followScreens()
{
    const auto placeAgain = [this] {
        if (m_state && m_panel->isVisible())
            place();
    };
    const auto watch = [this, placeAgain](QScreen* screen) {
        for (const auto change : { &QScreen::geometryChanged, &QScreen::availableGeometryChanged })
            QObject::connect(screen, change, m_panel.get(), placeAgain, Qt::QueuedConnection);
    };
    for (auto* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, m_panel.get(),
        [watch, placeAgain](QScreen* screen) {
            watch(screen);
            placeAgain();
        });
    QObject::connect(
        qGuiApp, &QGuiApplication::screenRemoved, m_panel.get(), placeAgain, Qt::QueuedConnection);
}

void OverlayHUD::hide()
{
    m_dismiss.stop();
    if (m_content) {
        m_content->stopAnimating();
        m_content->setHandsFree(std::nullopt);
    }
    m_handsFree.reset();
    if (m_panel) {
        m_panel->hide();
        // Returns the panel to click-through, the mode it is created in.
        m_panel->setIgnoresMouseEvents(true);
    }
    m_state.reset();
}

void OverlayHUD::dismissMessage()
{
    if (m_state && m_state->isMessage())
        hide();
}

void OverlayHUD::setHandsFree(const std::optional<HandsFree>& status)
{
    m_handsFree = status;
    if (!m_state)
        return;
    if (m_content)
        m_content->setHandsFree(
            m_state->kind() == State::Kind::recording ? status : std::optional<HandsFree>());
    if (m_panel) {
        applyPassThrough();
        // The shape follows the status as well as the size, since the hint pill comes and goes
        // with showsHint.
        applyShape();
    }
    resizeInPlace();
}

void OverlayHUD::updateLevel(float level)
{
    if (m_content)
        m_content->updateLevel(level);
}

QSizeF OverlayHUD::size(const State& state) const
{
    switch (state.kind()) {
    case State::Kind::failed:
        return HUDContentView::failureSize(state.text(), widestPanel());
    case State::Kind::notice:
        return { 380, state.dictationNotice()->detail ? 58.0 : 48.0 };
    case State::Kind::hint:
        return { 190, 30 };
    case State::Kind::recording:
        if (m_handsFree)
            return HUDContentView::handsFreeSize(*m_handsFree);
        break;
    case State::Kind::processing:
        break;
    }
    return { 112, 30 };
}

// As wide as the free area of the screen it will be placed on, short of the margins.
double OverlayHUD::widestPanel() const
{
    const auto screen = OverlayPlacement::screenAt(QPointF(QCursor::pos()), desktopScreens());
    if (!screen)
        return std::numeric_limits<double>::max();
    return screen->available.width() - 2 * OverlayPlacement::margin;
}

bool OverlayHUD::acceptsClicks(const State& state) const
{
    return state.kind() == State::Kind::notice
        || (state.kind() == State::Kind::recording && m_handsFree);
}

void OverlayHUD::makePanel()
{
    m_panel = std::make_unique<NonActivatingPanel>();
    m_content = new HUDContentView(m_clock, m_panel.get());
    m_content->resize(pixelSize(size(State::recording())));
    m_content->onClick = [this] { contentClicked(); };
    m_content->onStop = [this] {
        if (onStop)
            onStop();
    };
    m_panel->resize(m_content->size());
    followScreens();
}

void OverlayHUD::contentClicked()
{
    if (!m_state || m_state->kind() != State::Kind::notice)
        return;
    // Copied first, because hide() resets the state that holds the notice. Hiding before the
    // callback also lets the callback show a new state that then stays.
    const auto action = m_state->dictationNotice()->action;
    hide();
    if (onNoticeAction)
        onNoticeAction(action);
}

void OverlayHUD::applyPassThrough()
{
    m_panel->setIgnoresMouseEvents(!m_state || !acceptsClicks(*m_state));
}

void OverlayHUD::applyShape()
{
    if (m_panel->isTranslucent() || !m_state)
        return;
    // Without a compositor the corners cannot be blended: the window is cut to its capsules,
    // the hands-free one with room for its glow.
    QPainterPath shape;
    if (const auto& status = m_content->handsFree()) {
        const auto capsule = m_content->capsuleRect();
        shape.addPath(capsulePath(capsule.adjusted(-7, -7, 7, 7)));
        if (status->showsHint) {
            const auto pillWidth = HUDContentView::hintWidth(*status);
            shape.addPath(capsulePath(QRectF(
                m_panel->width() / 2.0 - pillWidth / 2, capsule.bottom() + 8, pillWidth, 24)));
        }
    } else {
        const QRectF panel(m_panel->rect());
        shape = roundedPath(panel, HUDContentView::panelRadius(panel.height()));
    }
    const auto region = QRegion(shape.toFillPolygon().toPolygon(), Qt::WindingFill);
    if (region != m_panel->mask())
        m_panel->setShape(region);
}

void OverlayHUD::reposition()
{
    const auto origin = OverlayPlacement::origin(Preferences::hudPosition(),
        QPointF(QCursor::pos()), desktopScreens(), QSizeF(m_panel->size()));
    // show() has already returned for the position `off`, so no origin means no screen, and the
    // panel keeps its place.
    if (origin)
        m_panel->move(origin->toPoint());
}

void OverlayHUD::resizeInPlace()
{
    if (!m_panel || !m_state || !m_panel->isVisible())
        return;
    const auto newSize = pixelSize(size(*m_state));
    if (newSize == m_panel->size())
        return;
    const QRectF frame(m_panel->geometry());
    std::optional<QRectF> within;
    // With the panel's centre on no screen there is nothing to clamp to, and the new frame is used
    // as computed.
    if (auto* screen = QGuiApplication::screenAt(m_panel->geometry().center()))
        within = QRectF(screen->availableGeometry());
    const auto target = OverlayPlacement::resized(frame, QSizeF(newSize), within);
    m_panel->setGeometry(QRect(target.topLeft().toPoint(), newSize));
    m_content->resize(newSize);
    // The shape set before this resize was computed for the old size.
    applyShape();
    // Paints at once instead of queueing an update, so the new size is not shown with old content
    // until the event loop runs.
    m_content->repaint();
}

} // namespace quendle
