#include "HUD/HUDContentView.h"

#include "Audio/AudioLevel.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/Palette.h"
#include "HUD/HUDStopButton.h"
#include "Support/Localized.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quendle {

namespace {
using namespace std::chrono_literals;

// The two constants describe the same rate, 1000 / 40 = 25, and must change together, or the
// animations timed in seconds run too fast or too slow.
constexpr auto tick = 40ms;
constexpr double ticksPerSecond = 25;
// The hands-free meter shows only the newest 12 readings, so this may not exceed the length of the
// history. The fixed width of 97 in capsuleWidth() also depends on it.
constexpr int handsFreeBars = 12;
// The clock column is measured with this sample instead of the current time, so the capsule does
// not change width as the digits change.
const QString clockTemplate = QStringLiteral("10:00");

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// This and the other drawing helpers leave their pen, brush or font set on the painter. Code that
// draws afterwards has to set its own, as nothing is saved or restored.
void fillCircle(QPainter& painter, const QPointF& centre, double radius, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, radius, radius);
}

// The notice with a detail, the tallest state of one line.
constexpr double roundEndsUpTo = 29;

// The failure line: the sentence between the disc and the right edge.
constexpr double failureTextLeft = 14 + 18 + 10;
constexpr double failureTextRight = 14;
constexpr double failureNarrowest = 260;
constexpr double failureOneLineHeight = 44;

const QFont& failureFont()
{
    static const QFont font = DesignFont::system(13, QFont::Medium);
    return font;
}

// Lays the sentence out in lines no wider than `width`, broken between words, and inside a word
// only where that word alone is wider than a line: nothing of it is cut. Returns the lines' count.
int layOutFailure(QTextLayout& layout, double width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setFont(failureFont());
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (auto line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return std::max(layout.lineCount(), 1);
}

double failureLineHeight()
{
    return QFontMetricsF(failureFont()).height();
}

// The capsule behind every state: translucent fill and a thin edge.
void drawPanel(QPainter& painter, const QRectF& rect)
{
    const auto inset = rect.adjusted(0.25, 0.25, -0.25, -0.25);
    const auto radius = HUDContentView::panelRadius(inset.height());
    painter.setBrush(Palette::hud());
    painter.setPen(QPen(Palette::hudEdge(), 0.5));
    painter.drawRoundedRect(inset, radius, radius);
}

// A bar of the meter: 3 wide, at least 3 high, centred on `midY`.
void drawBar(QPainter& painter, double x, double midY, double height)
{
    fillRounded(painter, QRectF(x, midY - height / 2, 3, height), 1.5, Palette::ink());
}

// One line of text starting at `x`, vertically centred on `midY`; returns nothing beyond it.
void drawLine(QPainter& painter, const QString& text, const QFont& font, const QColor& colour,
    const QRectF& rect, int alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, alignment | Qt::TextSingleLine, text);
}

QRectF lineRect(double x, double midY, double width, const QFont& font)
{
    const auto height = QFontMetricsF(font).height();
    return QRectF(x, midY - height / 2, width, height);
}

// A glyph centred in a circle by its measured size.
void drawGlyph(QPainter& painter, const QString& glyph, const QRectF& disc, const QColor& colour)
{
    drawLine(painter, glyph, DesignFont::system(12, QFont::Bold), colour, disc, Qt::AlignCenter);
}

} // namespace

HUDContentView::HUDContentView(Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_stopButton = new HUDStopButton(this);
    QObject::connect(m_stopButton, &HUDStopButton::clicked, this, [this] {
        if (onStop)
            onStop();
    });
    updateStopButton();
}

// The shared fonts are built once, on first use. Measuring and drawing both go through these
// accessors, which keeps the computed widths in step with the painted text.
const QFont& HUDContentView::timerFont()
{
    static const QFont font = DesignFont::system(16, QFont::DemiBold);
    return font;
}
const QFont& HUDContentView::quietFont()
{
    static const QFont font = DesignFont::system(12.5);
    return font;
}
const QFont& HUDContentView::warnFont()
{
    static const QFont font = DesignFont::system(12.5, QFont::Medium);
    return font;
}
const QFont& HUDContentView::hintFont()
{
    static const QFont font = DesignFont::system(12);
    return font;
}
const QFont& HUDContentView::capFont()
{
    static const QFont font = DesignFont::monospaced(11, QFont::Medium);
    return font;
}

void HUDContentView::apply(const OverlayState& state)
{
    m_state = state;
    if (state.kind() == OverlayState::Kind::recording)
        m_history.fill(0);
    m_phase = 0;
    updateStopButton();
    startTicking();
    redraw();
}

void HUDContentView::setHandsFree(const std::optional<HandsFree>& status)
{
    if (status == m_handsFree)
        return;
    m_handsFree = status;
    updateStopButton();
    redraw();
}

void HUDContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateStopButton();
}

// Where the stop control answers a click, and only while it is drawn.
void HUDContentView::updateStopButton()
{
    const bool shown = m_handsFree && m_state.kind() == OverlayState::Kind::recording;
    if (shown)
        m_stopButton->setGeometry(stopButtonRect().adjusted(-4, -4, 4, 4).toAlignedRect());
    m_stopButton->setVisible(shown);
}

void HUDContentView::updateLevel(float level)
{
    // Shifts the readings one place to the left; the oldest wraps round to the end, where the new
    // one overwrites it. The last element is thus the newest, which envelope() and the hands-free
    // meter rely on.
    std::rotate(m_history.begin(), m_history.begin() + 1, m_history.end());
    m_history.back() = meterScale(level);
    redraw();
}

double HUDContentView::meterScale(float level)
{
    // A broken reading (infinite as well as NaN) draws as silence.
    if (!std::isfinite(level))
        return 0;
    return AudioLevel::meterScale(level, -55, -12);
}

// Freezes the phase where it is. The next apply() starts the ticker again and resets the phase.
void HUDContentView::stopAnimating()
{
    m_ticker.stop();
}

void HUDContentView::startTicking()
{
    // A running ticker is kept, so repeated calls to apply() do not stack timers. The first tick
    // after a state change may then come sooner than 40 ms.
    if (m_ticker.isActive())
        return;
    m_ticker = m_clock.repeating(tick, [this] {
        m_phase += 1;
        redraw();
    });
}

void HUDContentView::redraw()
{
    // Counts requests, not paints: Qt may merge several update() calls into one paint event.
    ++m_redrawRequests;
    update();
}

double HUDContentView::envelope() const
{
    // Taking the loudest of the last four readings makes the dot fall back more slowly than the
    // meter when speech pauses. The cap at 1 bounds the radii computed from it.
    const auto last = std::max_element(m_history.end() - 4, m_history.end());
    return std::min(*last, 1.0);
}

QRectF HUDContentView::capsuleRect() const
{
    // Without a hands-free status the rectangle has no width. Otherwise it is centred, with 9 left
    // above it for the glow.
    const auto capsuleWidth = m_handsFree ? HUDContentView::capsuleWidth(*m_handsFree) : 0.0;
    return QRectF(width() / 2.0 - capsuleWidth / 2, 9, capsuleWidth, 46);
}

QRectF HUDContentView::stopButtonRect() const
{
    const auto capsule = capsuleRect();
    // A circle of 34 in a capsule 46 high leaves 6 above and below, matching the 6 at the right.
    // Painting and hit testing both use this rectangle.
    return QRectF(capsule.right() - 6 - 34, capsule.center().y() - 17, 34, 34);
}

QString HUDContentView::quietText(double seconds)
{
    // Rounding up keeps the countdown from reaching zero early: 2.1 seconds left shows as 3. A
    // value that is not finite counts as 0.
    const auto rounded = std::isfinite(seconds) ? std::ceil(seconds) : 0.0;
    return localized("Quiet · stopping in") + u' ' + HandsFree::clock(rounded);
}

double HUDContentView::textWidth(const QString& text, const QFont& font)
{
    return DesignFont::width(text, font);
}

double HUDContentView::capsuleWidth(const HandsFree& status)
{
    // Both widths include the 39 before the meter, which holds the dot. Twelve bars at a step of
    // 5, less the gap of 2 after the last, take 58, and 39 + 58 = 97.
    const auto meter
        = status.stopsIn ? textWidth(quietText(*status.stopsIn), quietFont()) + 39 : 97.0;
    const auto clockColumn = std::max(textWidth(clockTemplate, timerFont()), 40.0);
    const auto label
        = status.lastMinute ? 11 + textWidth(localized("One minute left"), warnFont()) : 0.0;
    // The closing 51 is the gap of 11 before the stop button, its 34 and the margin of 6 at the
    // right.
    return meter + 11 + clockColumn + label + 51;
}

QList<HUDContentView::HintPiece> HUDContentView::hintPieces(const HandsFree& status)
{
    QList<HintPiece> pieces;
    if (status.stopKeys) {
        pieces.append({ *status.stopKeys, true });
        pieces.append({ localized("or ■ — insert ·"), false });
    } else {
        pieces.append({ localized("■ — insert ·"), false });
    }
    pieces.append({ QStringLiteral("Esc"), true });
    pieces.append({ localized("— cancel"), false });
    return pieces;
}

double HUDContentView::hintWidth(const HandsFree& status)
{
    const auto pieces = hintPieces(status);
    double total = 0;
    for (const auto& piece : pieces)
        total += piece.isKey ? textWidth(piece.text, capFont()) + 8
                             : textWidth(piece.text, hintFont());
    // Neighbouring pieces are 6 apart and the pill has 10 of padding at each end. Four pieces that
    // take 200 together give 200 + 18 + 20 = 238.
    return total + 6 * (pieces.size() - 1) + 20;
}

QSizeF HUDContentView::failureSize(const QString& sentence, double widest)
{
    QTextLayout oneLine(sentence);
    layOutFailure(oneLine, std::numeric_limits<double>::max());
    const auto natural
        = std::ceil(failureTextLeft + oneLine.lineAt(0).naturalTextWidth() + failureTextRight);
    const auto width = std::min(std::max(natural, failureNarrowest), std::floor(widest));
    QTextLayout wrapped(sentence);
    const int lines = layOutFailure(wrapped, width - failureTextLeft - failureTextRight);
    return QSizeF(width, failureOneLineHeight + std::ceil((lines - 1) * failureLineHeight()));
}

double HUDContentView::panelRadius(double height)
{
    return std::min(height / 2, roundEndsUpTo);
}

QSizeF HUDContentView::handsFreeSize(const HandsFree& status)
{
    // Room for the hint is included whether or not it shows, so its coming and going does not
    // alter the size. The height is 9 + 46 for the capsule, 8 + 24 for the hint and 9 below; the
    // 18 is the same margin of 9 on both sides.
    return QSizeF(std::max(capsuleWidth(status), hintWidth(status)) + 18, 96);
}

void HUDContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A hands-free status takes effect only while recording; if one is still set in another state,
    // the ordinary view is drawn. This branch must leave before the panel below, which would fill
    // the whole widget behind the capsule.
    if (m_handsFree && m_state.kind() == OverlayState::Kind::recording) {
        drawHandsFree(painter, *m_handsFree);
        return;
    }
    drawPanel(painter, QRectF(rect()));
    switch (m_state.kind()) {
    case OverlayState::Kind::recording:
        drawRecording(painter);
        break;
    case OverlayState::Kind::processing:
        drawProcessing(painter);
        break;
    case OverlayState::Kind::hint:
        drawHintState(painter);
        break;
    case OverlayState::Kind::notice:
        // The dereference relies on a state of kind notice carrying its notice.
        drawNotice(painter, *m_state.dictationNotice());
        break;
    case OverlayState::Kind::failed:
        drawFailure(painter);
        break;
    }
}

void HUDContentView::drawRecording(QPainter& painter) const
{
    const auto midY = height() / 2.0;
    const QPointF centre(17, midY);
    const auto env = envelope();
    // The halo grows from radius 6 to 10 and the solid dot from 4 to 5.2 as the envelope goes from
    // 0 to 1.
    fillCircle(painter, centre, 4 * env + 6, withAlpha(Palette::recording(), 0.22));
    fillCircle(painter, centre, 4 * (1 + 0.3 * env), Palette::recording());
    double x = 30;
    for (const auto level : m_history) {
        drawBar(painter, x, midY, std::max(20 * level, 3.0));
        x += 5;
    }
}

void HUDContentView::drawProcessing(QPainter& painter) const
{
    const auto midY = height() / 2.0;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Palette::tertiary(), 1.5));
    painter.drawEllipse(QPointF(17, midY), 3.25, 3.25);
    const double n = historyLength;
    // The crest moves 0.45 of a dot per tick, from 4 places before the first dot to 4 past the
    // last. At both ends it is too far away to lift any dot, so the wrap-around is not visible.
    const auto crest = std::fmod(m_phase * 0.45, n + 8) - 4;
    for (int i = 0; i < historyLength; ++i) {
        const auto distance = std::abs(i - crest) * 0.5;
        // Only the cosine's central hump counts, which reaches about 3 dots to either side of the
        // crest. The test against pi shuts out the later humps, which would otherwise raise
        // distant dots as well.
        const auto lift
            = distance < std::numbers::pi && std::cos(distance) >= 0 ? std::cos(distance) : 0.0;
        // The crest lifts a dot by up to 5 and darkens it; resting dots sit 1 below the middle.
        const QRectF dot(30 + 5 * i, midY - 0.5 - 5 * lift * lift, 3, 3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Palette::ink(), 0.25 + 0.75 * lift));
        painter.drawEllipse(dot);
    }
}

void HUDContentView::drawFailure(QPainter& painter) const
{
    const auto midY = height() / 2.0;
    const QRectF disc(14, midY - 9, 18, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::recording());
    painter.drawEllipse(disc);
    drawGlyph(painter, QStringLiteral("!"), disc, Palette::systemWhite());
    QTextLayout sentence(m_state.text());
    const int lines = layOutFailure(sentence, width() - failureTextLeft - failureTextRight);
    painter.setPen(Palette::ink());
    sentence.draw(&painter, QPointF(failureTextLeft, midY - lines * failureLineHeight() / 2));
    // Empties when the overlay hides the failure.
    const auto shownTicks = toSeconds(*m_state.showsFor()) * ticksPerSecond;
    const auto remaining = 1 - std::min(m_phase / shownTicks, 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::tertiary());
    painter.drawRect(QRectF(0, height() - 2, width() * remaining, 2));
}

// Lays out from both ends: the badge at the left, the button at the right as wide as its title
// needs, and the text in what remains. With a width of 400 and a title 60 wide, the button starts
// at 308 and the text runs from 44 to 298. The button is only painted here; mousePressEvent()
// treats a press anywhere on a notice alike.
void HUDContentView::drawNotice(QPainter& painter, const DictationNotice& notice) const
{
    const auto midY = height() / 2.0;
    const auto right = double(width());
    const QRectF badge(14, midY - 10, 20, 20);
    const bool alert = notice.tone == DictationNotice::Tone::alert;
    painter.setPen(Qt::NoPen);
    painter.setBrush(alert ? Palette::recording() : Palette::selection());
    painter.drawEllipse(badge);
    drawGlyph(painter, alert ? QStringLiteral("!") : QStringLiteral("i"), badge,
        alert ? Palette::systemWhite() : Palette::ink());

    const auto buttonFont = DesignFont::system(12, QFont::Medium);
    const auto title = notice.actionTitle();
    const auto buttonWidth = textWidth(title, buttonFont) + 20;
    const QRectF button(right - 12 - buttonWidth, midY - 12, buttonWidth, 24);
    painter.setBrush(Palette::control());
    painter.setPen(QPen(Palette::controlBorder(), 0.5));
    painter.drawRoundedRect(button, 8, 8);
    drawLine(painter, title, buttonFont, Palette::ink(), button, Qt::AlignCenter);

    const auto columnLeft = badge.right() + 10;
    const auto columnWidth = button.left() - 10 - columnLeft;
    const auto titleFont = DesignFont::system(13, QFont::Medium);
    const auto titleHeight = QFontMetricsF(titleFont).height();
    if (!notice.detail) {
        drawLine(painter, notice.title, titleFont, Palette::ink(),
            lineRect(columnLeft, midY, columnWidth, titleFont));
        return;
    }
    const auto detailFont = DesignFont::system(12);
    // The two lines meet around the middle with 2 between them, the title ending 1 above it and
    // the detail starting 1 below.
    drawLine(painter, notice.title, titleFont, Palette::ink(),
        QRectF(columnLeft, midY - 1 - titleHeight, columnWidth, titleHeight));
    drawLine(painter, *notice.detail, detailFont, Palette::secondary(),
        QRectF(columnLeft, midY + 1, columnWidth, QFontMetricsF(detailFont).height()));
}

void HUDContentView::drawHintState(QPainter& painter) const
{
    drawLine(painter, m_state.text(), DesignFont::system(12, QFont::Medium), Palette::ink(),
        QRectF(rect()), Qt::AlignCenter);
}

void HUDContentView::drawHandsFree(QPainter& painter, const HandsFree& status) const
{
    const auto capsule = capsuleRect();
    const auto midY = capsule.center().y();

    // A 2.4-second breathing glow around the capsule.
    const auto wave = (std::sin(m_phase / ticksPerSecond * 2 * std::numbers::pi / 2.4) + 1) / 2;
    // The stroke swells from 2 to 7. Moving its path out by half the stroke keeps the inner edge
    // on the capsule, so the glow reaches at most 7 outwards and fits the margin of 9.
    const auto lineWidth = 2 + 5 * wave;
    const auto glow = status.lastMinute ? withAlpha(Palette::warningDot(), 0.2 + 0.2 * wave)
                                        : withAlpha(Palette::recording(), 0.1 + 0.14 * wave);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(glow, lineWidth));
    const auto grow = lineWidth / 2;
    painter.drawRoundedRect(capsule.adjusted(-grow, -grow, grow, grow), 23 + grow, 23 + grow);

    drawPanel(painter, capsule);

    const auto env = envelope();
    const QPointF dot(capsule.left() + 22.5, midY);
    fillCircle(painter, dot, 4 * env + 7.5, withAlpha(Palette::recording(), 0.22));
    fillCircle(painter, dot, 5.5 * (1 + 0.2 * env), Palette::recording());

    double x = capsule.left() + 39;
    // While a quiet countdown runs, its text takes the place of the bars. Either branch must leave
    // x at the right edge of what it drew, as the clock is placed from there.
    if (!status.stopsIn) {
        for (auto level = m_history.end() - handsFreeBars; level != m_history.end(); ++level) {
            drawBar(painter, x, midY, std::max(24 * *level, 3.0));
            x += 5;
        }
        x -= 2; // the right edge of the last bar
    } else {
        const auto quiet = quietText(*status.stopsIn);
        const auto quietWidth = textWidth(quiet, quietFont());
        drawLine(painter, quiet, quietFont(), Palette::secondary(),
            lineRect(x, midY, quietWidth, quietFont()));
        x += quietWidth;
    }

    const auto clockColumn = std::max(textWidth(clockTemplate, timerFont()), 40.0);
    drawLine(painter, HandsFree::clock(status.elapsed), timerFont(),
        status.lastMinute ? Palette::warningInk() : Palette::ink(),
        lineRect(x + 11, midY, clockColumn, timerFont()));
    x += 11 + clockColumn;

    if (status.lastMinute) {
        const auto label = localized("One minute left");
        drawLine(painter, label, warnFont(), Palette::warningInk(),
            lineRect(x + 11, midY, textWidth(label, warnFont()), warnFont()));
    }

    const auto stop = stopButtonRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::selection());
    painter.drawEllipse(stop);
    fillRounded(
        painter, QRectF(stop.center() - QPointF(5.5, 5.5), QSizeF(11, 11)), 3, Palette::ink());

    // The hint goes below the capsule, in space that handsFreeSize() has already set aside.
    if (status.showsHint)
        drawHint(painter, status, capsule);
}

void HUDContentView::drawHint(
    QPainter& painter, const HandsFree& status, const QRectF& capsule) const
{
    const auto pillWidth = hintWidth(status);
    const QRectF pill(width() / 2.0 - pillWidth / 2, capsule.bottom() + 8, pillWidth, 24);
    drawPanel(painter, pill);
    const auto midY = pill.center().y();
    double x = pill.left() + 10;
    for (const auto& piece : hintPieces(status)) {
        if (piece.isKey) {
            const auto pieceWidth = textWidth(piece.text, capFont());
            // A key cap is its text plus 4 on each side, the same 8 that hintWidth() adds; the
            // text itself therefore starts at x + 4.
            const QRectF cap(x, midY - 8, pieceWidth + 8, 16);
            fillRounded(painter, cap, 4, Palette::selection());
            drawLine(painter, piece.text, capFont(), Palette::ink(),
                lineRect(x + 4, midY, pieceWidth, capFont()));
            x = cap.right() + 6;
        } else {
            const auto pieceWidth = textWidth(piece.text, hintFont());
            drawLine(painter, piece.text, hintFont(), Palette::secondary(),
                lineRect(x, midY, pieceWidth, hintFont()));
            x += pieceWidth + 6;
        }
    }
}

void HUDContentView::mousePressEvent(QMouseEvent* event)
{
    if (m_handsFree && m_state.kind() == OverlayState::Kind::recording) {
        // The stop control answers in a square 4 larger than its circle on every side, as soon
        // as it is pressed.
        if (stopButtonRect().adjusted(-4, -4, 4, 4).contains(event->position()))
            m_stopButton->click();
        return;
    }
    if (onClick)
        onClick();
}

} // namespace quendle
