#include "Onboarding/DictationStylePicker.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/LinkButton.h"
#include "DesignSystem/Palette.h"
#include "Onboarding/LabelStyle.h"
#include "Support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quendle {

namespace {

// One key cap of a card: raised on a hard shadow.
class LargeKeyCap final : public QLabel {
public:
    static constexpr int shadowDrop = 2;

    explicit LargeKeyCap(const QString& text)
        : QLabel(text)
    {
        setTextFormat(Qt::PlainText);
        setFont(DesignFont::monospaced(12.5, QFont::Medium));
        // The bottom margin is 9, not 7, so the text sits in the middle of the cap and not of the
        // cap with its shadow.
        setContentsMargins(9, 7, 9, 7 + shadowDrop);
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The ink colour is read once, here. The band makes new caps at each display, and these
        // pick up a changed palette.
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, Palette::ink());
        setPalette(colours);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner block ends this painter before QLabel opens its own, as a widget can have
            // only one active painter at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // The cap is 2 shorter than the widget. The same shape moved down by 2 is the shadow,
            // and it ends exactly at the widget's bottom edge.
            const QRectF cap = QRectF(rect()).adjusted(0, 0, 0, -shadowDrop);
            ControlDrawing::fillRounded(
                painter, cap.translated(0, shadowDrop), 7, Palette::controlBorder());
            ControlDrawing::fillRounded(painter, cap, 7, Palette::control());
            ControlDrawing::strokeInside(painter, cap, 7, 0.5, Palette::controlBorder());
        }
        QLabel::paintEvent(event);
    }
};

// The card's round selection mark.
class Radio final : public QWidget {
public:
    Radio() { setFixedSize(16, 16); }
    // A plain field: whoever changes it must also call update() to have the mark redrawn.
    bool isOn = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, 0, 16, 16);
        if (isOn) {
            ControlDrawing::fillRounded(painter, circle, 8, Palette::accent());
            // The dot is centred: 5 before it, 6 wide, 5 after it, 16 in all.
            ControlDrawing::fillRounded(painter, QRectF(5, 5, 6, 6), 3, Palette::systemWhite());
        } else {
            ControlDrawing::strokeInside(painter, circle, 8, 1.5, Palette::controlBorder());
        }
    }
};

// The band of key caps and the gesture word, centred on a quiet fill across the card. Where
// the desktop's longer key names leave no room for the word beside the caps, it goes under
// them, and caps that do not fit on one line across the card go on to the next: the band
// grows to hold them rather than cut a cap at the card's edge.
class KeyBand final : public QWidget {
public:
    static constexpr int height = 64;
    static constexpr int spacing = 6;

    KeyBand() { setFixedHeight(height); }

    void display(const QStringList& caps, const QString& gesture)
    {
        // Only direct children are deleted, since each takes its own children with it. Until the
        // lines below fill them again, m_caps and m_gesture refer to deleted labels, so arrange()
        // must not run in between.
        qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        m_caps.clear();
        for (const QString& cap : caps) {
            auto* capLabel = new LargeKeyCap(cap);
            capLabel->setParent(this);
            m_caps.push_back(capLabel);
        }
        m_gesture = new QLabel(gesture, this);
        LabelStyle::apply(*m_gesture, 12, QFont::Normal, Palette::secondary());
        // These labels are newer than the card's own pass over its children, so they need the
        // attribute here for clicks to reach the card.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        arrange();
        // Children added to a parent that is already visible stay hidden until they are shown.
        // They are placed first, so they never appear at the wrong spot.
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->show();
    }

    QStringList shownCaps() const
    {
        QStringList texts;
        for (const LargeKeyCap* cap : m_caps)
            texts.append(cap->text());
        return texts;
    }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ControlDrawing::fillRounded(painter, QRectF(rect()), 10, Palette::selection());
    }

private:
    // The caps in lines no wider than the band's inner width; a cap wider than that alone
    // still gets a line of its own.
    std::vector<std::vector<LargeKeyCap*>> capLines(int innerWidth) const
    {
        std::vector<std::vector<LargeKeyCap*>> lines(1);
        int lineWidth = 0;
        for (LargeKeyCap* cap : m_caps) {
            const int capWidth = cap->sizeHint().width();
            if (!lines.back().empty() && lineWidth + spacing + capWidth > innerWidth) {
                lines.emplace_back();
                lineWidth = 0;
            }
            lineWidth += (lines.back().empty() ? 0 : spacing) + capWidth;
            lines.back().push_back(cap);
        }
        return lines;
    }

    static int widthOf(const std::vector<LargeKeyCap*>& line)
    {
        int width = 0;
        for (const LargeKeyCap* cap : line)
            width += cap->sizeHint().width() + (width > 0 ? spacing : 0);
        return width;
    }

    void arrange()
    {
        if (!m_gesture)
            return;
        const int innerWidth = width() - 2 * spacing;
        const auto lines = capLines(innerWidth);
        int capHeight = 0;
        for (const LargeKeyCap* cap : m_caps)
            capHeight = std::max(capHeight, cap->sizeHint().height());
        const QSize word = m_gesture->sizeHint();
        const int wordGap = spacing + 4;
        const int lastWidth = widthOf(lines.back());
        const bool wordBeside = lastWidth + wordGap + word.width() <= innerWidth;
        const int linesHeight = int(lines.size()) * capHeight + int(lines.size() - 1) * spacing;
        const int blockHeight = wordBeside ? linesHeight : linesHeight + word.height();
        const int bandHeight = std::max(height, blockHeight + 2 * spacing);
        setFixedHeight(bandHeight);
        int top = (bandHeight - blockHeight) / 2;
        int x = 0;
        for (const auto& line : lines) {
            const bool last = &line == &lines.back();
            const int lineWidth = widthOf(line) + (last && wordBeside ? wordGap + word.width() : 0);
            x = (width() - lineWidth) / 2;
            for (LargeKeyCap* cap : line) {
                cap->setGeometry(QRect(QPoint(x, top), cap->sizeHint()));
                x += cap->sizeHint().width() + spacing;
            }
            if (!last)
                top += capHeight + spacing;
        }
        if (wordBeside)
            m_gesture->setGeometry(
                QRect(QPoint(x - spacing + wordGap,
                          top + (capHeight - LargeKeyCap::shadowDrop - word.height()) / 2),
                    word));
        else
            m_gesture->setGeometry(
                QRect(QPoint((width() - word.width()) / 2, top + capHeight), word));
    }

    std::vector<LargeKeyCap*> m_caps;
    QLabel* m_gesture = nullptr;
};

} // namespace

// A whole card is one radio button: a click anywhere on it chooses its style.
class DictationStylePicker::Card final : public QRadioButton {
public:
    Card(DictationStyle style, std::function<void(DictationStyle)> choose)
        : m_style(style)
    {
        // The two cards are one choice, for the keyboard and for screen readers alike.
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(style.title());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // clicked comes from the user's action and not from setChecked(), so display() can mark a
        // card without calling choose.
        connect(this, &QAbstractButton::clicked, this, [this, choose] { choose(m_style); });
        auto* content = new QVBoxLayout(this);
        content->setContentsMargins(14, 14, 14, 14);
        content->setSpacing(12);
        m_band = new KeyBand;
        content->addWidget(m_band);
        auto* caption = new QHBoxLayout;
        caption->setSpacing(9);
        m_radio = new Radio;
        auto* radioColumn = new QVBoxLayout;
        radioColumn->setContentsMargins(0, 1, 0, 0);
        radioColumn->addWidget(m_radio);
        radioColumn->addStretch(1);
        caption->addLayout(radioColumn);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        m_title = new QLabel(style.title());
        m_when = new QLabel(style.when());
        LabelStyle::wrap(*m_title);
        LabelStyle::wrap(*m_when);
        texts->addWidget(m_title);
        texts->addWidget(m_when);
        caption->addLayout(texts, 1);
        content->addLayout(caption);
        content->addStretch(1);
        // Runs once the layouts are attached to the card, because only then are the labels and the
        // mark its children. Clicks on them then go to the card itself.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void display(bool picked, const QStringList& caps)
    {
        setChecked(picked);
        m_radio->isOn = picked;
        m_radio->update();
        m_band->display(caps, m_style.gesture());
        LabelStyle::apply(*m_title, 13, QFont::DemiBold, Palette::ink());
        LabelStyle::apply(*m_when, 12, QFont::Normal, Palette::secondary());
        // For caps A and B and the gesture "hold" a screen reader gets "A B hold. " followed by
        // the explanation.
        setAccessibleDescription(
            caps.join(u' ') + u' ' + m_style.gesture() + QStringLiteral(". ") + m_style.when());
        update();
    }

    DictationStyle style() const { return m_style; }
    QStringList shownCaps() const { return m_band->shownCaps(); }

protected:
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }
    // The row shares its width out equally: no card asks for more than the other.
    QSize sizeHint() const override { return QSize(0, layout()->sizeHint().height()); }
    QSize minimumSizeHint() const override { return QSize(0, layout()->minimumSize().height()); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape(rect());
        ControlDrawing::fillRounded(painter, shape, 14, Palette::group());
        if (isChecked())
            ControlDrawing::strokeInside(painter, shape, 14, 2, Palette::accent());
        else
            ControlDrawing::strokeInside(painter, shape, 14, 1, Palette::hairline());
        // The keyboard's place: a ring just inside the border, apart from the picked one.
        ControlDrawing::focusRingInside(painter, *this, shape, 14);
    }

private:
    // Set once; the click handler passes it on, and the picker finds the card by it.
    DictationStyle m_style;
    KeyBand* m_band;
    Radio* m_radio;
    QLabel* m_title;
    QLabel* m_when;
};

DictationStylePicker::DictationStylePicker(std::function<Hotkey(DictationStyle)> hotkey,
    std::function<void(DictationStyle)> choose, std::function<void()> openHotkeySettings,
    QWidget* parent)
    : QWidget(parent)
    , m_hotkey(std::move(hotkey))
    , m_heading(new QLabel(localized("How will you dictate?")))
    , m_changeLater(new QLabel(localized("You can change this any time:")))
    , m_settingsLink(new LinkButton(
          localized("Settings → Hotkeys"), &Palette::link, 12, std::move(openHotkeySettings)))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_heading->setContentsMargins(2, 0, 0, 0);
    column->addWidget(m_heading);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    for (const DictationStyle style : DictationStyle::allCases()) {
        auto* card = new Card(style, choose);
        m_cards.push_back(card);
        cards->addWidget(card, 1);
    }
    column->addLayout(cards);
    auto* settings = new QHBoxLayout;
    settings->setContentsMargins(2, 0, 0, 0);
    settings->setSpacing(4);
    settings->addWidget(m_changeLater);
    settings->addWidget(m_settingsLink);
    settings->addStretch(1);
    column->addLayout(settings);
    display(std::nullopt);
}

void DictationStylePicker::display(std::optional<DictationStyle> picked)
{
    LabelStyle::apply(*m_heading, 13, QFont::DemiBold, Palette::secondary());
    LabelStyle::apply(*m_changeLater, 12, QFont::Normal, Palette::secondary());
    for (Card* card : m_cards)
        card->display(picked == card->style(), m_hotkey(card->style()).displayCaps());
}

QRadioButton* DictationStylePicker::card(DictationStyle style) const
{
    for (Card* card : m_cards) {
        if (card->style() == style)
            return card;
    }
    // Reached only for a style that got no card in the constructor.
    return nullptr;
}

QStringList DictationStylePicker::shownCaps(DictationStyle style) const
{
    for (Card* card : m_cards) {
        if (card->style() == style)
            return card->shownCaps();
    }
    return {};
}

} // namespace quendle
