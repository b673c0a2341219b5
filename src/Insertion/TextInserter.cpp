/*
 * Puts text into the focused field by trying the configured methods in order until one reports
 * success. The clipboard path saves the current items, places the text, sends the paste keystroke,
 * waits and puts the items back; the accessibility path replaces the selection directly. If no
 * method works, the text stays on the clipboard. Insertions take turns, because overlapping ones
 * would save and restore each other's clipboard contents.
 */
#include "TextInserter.h"

#include "Platform/Accessibility/AtspiFocusedElement.h"
#include "Platform/Accessibility/FocusedElement.h"
#include "Platform/Keyboard/PasteKeystroke.h"
#include "Platform/Keyboard/XTestPasteKeystroke.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Pasteboard/X11Pasteboard.h"
#include "Support/Log.h"
#include "Support/Text.h"

namespace quendle {

TextInserter::TextInserter(std::shared_ptr<Pasteboard> pasteboard,
    std::shared_ptr<PasteKeystroke> keystroke, std::shared_ptr<FocusedElement> focusedElement,
    Clock& clock)
    : m_pasteboard(std::move(pasteboard))
    , m_keystroke(std::move(keystroke))
    , m_focusedElement(std::move(focusedElement))
    , m_clock(clock)
{
}

TextInserter::~TextInserter() = default;

TextInserter& TextInserter::shared()
{
    static TextInserter inserter = [] {
        // One focused element serves both the keystroke and the accessibility path.
        auto focusedElement = std::make_shared<AtspiFocusedElement>();
        return TextInserter(std::make_shared<X11Pasteboard>(),
            std::make_shared<XTestPasteKeystroke>(focusedElement), focusedElement);
    }();
    return inserter;
}

// The parameters are taken by value so that they live in the coroutine's frame across its
// suspensions; references could dangle once the caller moves on.
QCoro::Task<TextInserter::Outcome> TextInserter::insert(
    QString text, InsertionConfiguration configuration, CancelToken token)
{
    // Held until the coroutine finishes, so the next insertion starts only after this one has
    // restored the clipboard or left its text there.
    const SerialTurns::Turn turn = co_await m_turns.next();
    for (const Method method : configuration.order) {
        if (method == Method::clipboard) {
            const bool pasted = co_await pasteViaClipboard(text, configuration, token);
            if (pasted)
                co_return Outcome::inserted(method);
        } else if (insertViaAccessibility(text, configuration)) {
            co_return Outcome::inserted(method);
        }
        appLog().error(QStringLiteral("insertion via %1 did not work, trying the next path")
                           .arg(method.rawValue()));
    }
    // A failed paste has already put the user's items back, so the text must be written again.
    // This time nothing restores them.
    writeToClipboard(text);
    co_return Outcome::leftOnClipboard();
}

QCoro::Task<bool> TextInserter::pasteViaClipboard(
    QString text, InsertionConfiguration configuration, CancelToken token)
{
    // The snapshot must be complete before the text is written, since writing clears the
    // clipboard.
    const Snapshot saved = co_await snapshot();
    writeToClipboard(text);
    if (!postPasteKeystroke(configuration)) {
        // Without a keystroke nothing will be pasted, so the items return at once and the next
        // method starts from the user's own clipboard.
        restore(saved);
        co_return false;
    }
    const qsizetype characters = text::characterCount(text);
    // The hold grows with the text: 100 characters at the default settings keep it there for 0.5
    // seconds.
    const double hold = configuration.restoreDelay(characters);
    // The target asks this process for the text while the loop runs; a cancelled wait only
    // ends the hold early.
    const bool heldFully = co_await m_clock.sleep(fromSeconds(hold), token);
    Q_UNUSED(heldFully);
    restore(saved);
    appLog().log(QStringLiteral("pasted %1 characters, held the clipboard for %2s")
                     .arg(characters)
                     .arg(hold, 0, 'f', 2));
    // A hold cut short by cancellation also counts as pasted: the keystroke is already out, and
    // trying another method could insert the text twice.
    co_return true;
}

bool TextInserter::insertViaAccessibility(
    const QString& text, const InsertionConfiguration& configuration)
{
    return m_focusedElement->replaceSelectedText(
        text, fromSeconds(configuration.accessibilityTimeout));
}

QCoro::Task<TextInserter::Snapshot> TextInserter::snapshot()
{
    const Snapshot items = co_await m_pasteboard->items();
    co_return items;
}

void TextInserter::restore(const Snapshot& snapshot)
{
    // Clearing comes first, so a clipboard that was empty before ends up empty again instead of
    // keeping the pasted text.
    m_pasteboard->clearContents();
    if (!snapshot.isEmpty())
        m_pasteboard->writeItems(snapshot);
}

bool TextInserter::postPasteKeystroke(const InsertionConfiguration& configuration)
{
    // The accessibility timeout limits this step as well.
    return m_keystroke->post(fromSeconds(configuration.accessibilityTimeout));
}

void TextInserter::writeToClipboard(const QString& text)
{
    m_pasteboard->clearContents();
    m_pasteboard->setString(text);
}

} // namespace quendle
