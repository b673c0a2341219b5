/*
 * Lays out the notice as a frameless tool window that stays on top, and reports when it should go
 * away. The constructor builds the whole content at a fixed width; the owner then sets the close
 * callback, has the height fitted to the wrapped text, and shows the window without activating it.
 * The button and a loss of activation both end in that callback, so the view never closes itself
 * directly.
 */
#include "App/OfflineNoticeView.h"

#include "App/OfflineNotice.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/Palette.h"
#include "Support/Localized.h"
#include "Transcription/TranscriptionError.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendle {

namespace {

// The text colour goes through the palette of the label. Plain text format keeps a translation
// that contains angle brackets from being read as markup.
QLabel* label(const QString& text, const QFont& font, const QColor& colour)
{
    auto* line = new QLabel(text);
    line->setFont(font);
    line->setTextFormat(Qt::PlainText);
    auto palette = line->palette();
    palette.setColor(QPalette::WindowText, colour);
    line->setPalette(palette);
    return line;
}

QPixmap ring()
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::ink(), 2));
    // The pen is 2 wide and reaches 1 to each side of the outline, so an ellipse from 1 to 9
    // paints from 0 to 10 and fills the pixmap without being cut at its edges.
    painter.drawEllipse(QRectF(1, 1, 8, 8));
    return pixmap;
}
} // namespace

OfflineNoticeView::OfflineNoticeView(const QDateTime& until, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Must be set before the first show, because Qt reads it when the window appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // No title bar shows it, but the window manager and the task bar name the window by it.
    setWindowTitle(QStringLiteral("Quendle"));
    setFixedWidth(330);
    auto palette = this->palette();
    palette.setColor(QPalette::Window, Palette::window());
    palette.setColor(QPalette::WindowText, Palette::ink());
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(DesignFont::system(13));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(9);
    auto* mark = new QLabel;
    mark->setPixmap(ring());
    mark->setFixedSize(10, 10);
    heading->addWidget(mark, 0, Qt::AlignVCenter);
    auto* title = label(localized("Dictation is running on this computer for now"),
        DesignFont::system(15, QFont::DemiBold), Palette::ink());
    // Wrapping makes the height of a label depend on its width, which is what fitToContent() later
    // asks the layout for.
    title->setWordWrap(true);
    heading->addWidget(title, 1);
    column->addLayout(heading);

    auto* explanation
        = label(localized("You’ve been dictating a lot this month, so for now speech is "
                          "transcribed right on your computer. Accuracy may be lower, "
                          "especially for mixed languages."),
            DesignFont::system(13), Palette::secondary());
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    // The end date is joined on after translation, so the translated phrase has to read well with
    // the day after it.
    auto* back
        = label(localized("Regular mode is back on") + u' ' + TranscriptionError::day(until) + u'.',
            DesignFont::system(13, QFont::Medium), Palette::ink());
    back->setWordWrap(true);
    column->addWidget(back);

    auto* actions = new QHBoxLayout;
    // The three values are filled in by one arg() call, so a percent sign inside one of them is
    // not taken for a placeholder. The link text is escaped because this label, unlike the others,
    // is rich text.
    auto* contact = new QLabel(QStringLiteral("<a href=\"mailto:%1\" style=\"color:%2; "
                                              "text-decoration:none\">%3</a>")
                                   .arg(OfflineNotice::contactMailbox, Palette::accent().name(),
                                       localized("Contact us").toHtmlEscaped()));
    contact->setTextFormat(Qt::RichText);
    contact->setOpenExternalLinks(true);
    // Keeps the link out of the tab order and from taking the keyboard focus when clicked.
    contact->setFocusPolicy(Qt::NoFocus);
    actions->addWidget(contact);
    actions->addStretch(1);
    m_gotIt = new QPushButton(localized("Got it"));
    m_gotIt->setDefault(true);
    connect(m_gotIt, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, and the callback is unset until the owner
        // assigns it.
        if (onClose)
            onClose();
    });
    actions->addWidget(m_gotIt);
    column->addLayout(actions);
}

void OfflineNoticeView::fitToContent()
{
    // The wrapped lines decide the height at the fixed width; never cut short.
    resize(width(), heightForWidth(width()));
}

void OfflineNoticeView::showWithoutFocus()
{
    show();
    // Showing without activation need not put the window in front of others, so it is raised
    // separately.
    raise();
}

// Turns activation changes into a close request. While the window has never been active, a change
// to inactive is ignored; a click into it sets m_wasActive, and the next switch to another window
// calls onClose.
void OfflineNoticeView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // Only after the user clicked into it: its first appearance never had the focus.
    if (isActiveWindow())
        m_wasActive = true;
    else if (m_wasActive && onClose)
        onClose();
}

} // namespace quendle
