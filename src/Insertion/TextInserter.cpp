#include "TextInserter.h"

#include "Platform/Accessibility/AtspiFocusedElement.h"
#include "Platform/Accessibility/FocusedElement.h"
#include "Platform/Keyboard/XTestPasteKeystroke.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Pasteboard/X11Pasteboard.h"
#include "Support/Log.h"
#include "Support/Text.h"

#include <algorithm>

namespace quendle {

namespace {

// Short enough that a paste follows a closed menu at once, long enough to cost nothing.
constexpr Duration grabPollInterval = std::chrono::milliseconds(50);
constexpr Duration requestPollInterval = std::chrono::milliseconds(20);

} // namespace

TextInserter::TextInserter(std::shared_ptr<Pasteboard> clipboard,
    std::shared_ptr<Pasteboard> primarySelection, std::shared_ptr<PasteKeystroke> keystroke,
    std::shared_ptr<FocusedElement> focusedElement, Clock& clock)
    : m_clipboard(std::move(clipboard))
    , m_primarySelection(std::move(primarySelection))
    , m_keystroke(std::move(keystroke))
    , m_focusedElement(std::move(focusedElement))
    , m_clock(clock)
{
}

TextInserter::~TextInserter() = default;

TextInserter& TextInserter::shared()
{
    static TextInserter inserter = [] {
        auto focusedElement = std::make_shared<AtspiFocusedElement>();
        return TextInserter(std::make_shared<X11Pasteboard>(X11Pasteboard::Selection::clipboard),
            std::make_shared<X11Pasteboard>(X11Pasteboard::Selection::primary),
            std::make_shared<XTestPasteKeystroke>(focusedElement), focusedElement);
    }();
    return inserter;
}

QCoro::Task<TextInserter::Outcome> TextInserter::insert(
    QString text, InsertionConfiguration configuration, CancelToken token)
{
    const SerialTurns::Turn turn = co_await m_turns.next();
    bool clipboardKeptAside = false;
    for (const Method method : configuration.order) {
        if (method == Method::clipboard) {
            const Paste paste = co_await pasteViaClipboard(text, configuration, token);
            if (paste == Paste::posted)
                co_return Outcome::inserted(method);
            clipboardKeptAside = clipboardKeptAside || paste == Paste::clipboardNotWhole;
        } else if (insertViaAccessibility(text, configuration)) {
            co_return Outcome::inserted(method);
        }
        appLog().error(QStringLiteral("insertion via %1 did not work, trying the next path")
                           .arg(method.rawValue()));
    }
    if (clipboardKeptAside)
        co_return Outcome::notInserted();
    writeToClipboard(text);
    co_return Outcome::leftOnClipboard();
}

void TextInserter::finishBeforeExit(Duration limit)
{
    if (isInserting())
        QCoro::waitFor(finishInsertion(limit));
}

QCoro::Task<> TextInserter::finishInsertion(Duration limit)
{
    const MonotonicInstant end = m_clock.monotonicInstant(limit);
    while (isInserting() && m_clock.monotonicInstant() < end)
        co_await m_clock.sleep(requestPollInterval);
}

QCoro::Task<TextInserter::Paste> TextInserter::pasteViaClipboard(
    QString text, InsertionConfiguration configuration, CancelToken token)
{
    if (!co_await keyboardIsFree(token))
        co_return Paste::failed;
    // Asked once the keyboard is free: a closed menu gives the focus back to the window.
    const PasteKeystroke::Shortcut shortcut
        = m_keystroke->shortcut(fromSeconds(configuration.accessibilityTimeout));
    const bool primary = shortcut.source == PasteKeystroke::Shortcut::Source::primarySelection;
    Pasteboard& selection = primary ? *m_primarySelection : *m_clipboard;
    const PasteboardCopy saved = co_await selection.copy();
    if (!saved.isWhole) {
        appLog().error(QStringLiteral(
            "the %1 could not be saved whole; it is left as it is and nothing is pasted through it")
                           .arg(primary ? QStringLiteral("primary selection")
                                        : QStringLiteral("clipboard")));
        co_return primary ? Paste::failed : Paste::clipboardNotWhole;
    }
    selection.clearContents();
    selection.setString(text);
    // The copy took a while: a menu opened meanwhile would take the keys.
    if (!co_await keyboardIsFree(token) || !m_keystroke->post(shortcut)) {
        restore(selection, saved.items);
        co_return Paste::failed;
    }
    const qsizetype characters = text::characterCount(text);
    const double hold = configuration.restoreDelay(characters);
    const bool asked = co_await holdUntilAsked(selection, characters, hold, token);
    restore(selection, saved.items);
    co_return asked ? Paste::posted : Paste::failed;
}

QCoro::Task<bool> TextInserter::keyboardIsFree(CancelToken token)
{
    if (!m_keystroke->keyboardIsGrabbed())
        co_return true;
    appLog().log(QStringLiteral("another program holds the keyboard; waiting up to %1s for it")
                     .arg(toSeconds(keyboardGrabWait), 0, 'f', 0));
    const MonotonicInstant end = m_clock.monotonicInstant(keyboardGrabWait);
    while (m_clock.monotonicInstant() < end) {
        if (!co_await m_clock.sleep(grabPollInterval, token))
            break;
        if (!m_keystroke->keyboardIsGrabbed())
            co_return true;
    }
    appLog().error(QStringLiteral(
        "another program still holds the keyboard; the paste would not reach the window"));
    co_return false;
}

// The text stays until the target has asked for it and then for the hold time after its last
// request (a terminal that asks again after its warning still gets it), never shorter than the
// hold time from the keys: the user's clipboard comes back only once the paste has been served.
QCoro::Task<bool> TextInserter::holdUntilAsked(
    Pasteboard& selection, qsizetype characters, double hold, CancelToken token)
{
    const Duration started = m_clock.monotonicNow();
    const Duration holdTime = fromSeconds(hold);
    int requests = selection.stringRequests();
    Duration end = started + holdTime;
    bool cancelled = false;
    for (;;) {
        const Duration now = m_clock.monotonicNow();
        if (selection.stringRequests() != requests) {
            requests = selection.stringRequests();
            end = now + holdTime;
        }
        const Duration limit = requests > 0 ? end : started + pasteRequestWait;
        if (now >= limit)
            break;
        if (!co_await m_clock.sleep(std::min(requestPollInterval, limit - now), token)) {
            cancelled = true;
            break;
        }
    }
    const double held = toSeconds(m_clock.monotonicNow() - started);
    if (requests == 0 && !cancelled) {
        appLog().error(QStringLiteral("nothing asked for the pasted text within %1s")
                           .arg(toSeconds(pasteRequestWait), 0, 'f', 0));
        co_return false;
    }
    appLog().log(QStringLiteral("pasted %1 characters, held the clipboard for %2s")
                     .arg(characters)
                     .arg(held, 0, 'f', 2));
    co_return true;
}

bool TextInserter::insertViaAccessibility(
    const QString& text, const InsertionConfiguration& configuration)
{
    return m_focusedElement->replaceSelectedText(
        text, fromSeconds(configuration.accessibilityTimeout));
}

void TextInserter::restore(Pasteboard& selection, const QList<PasteboardItem>& items)
{
    selection.clearContents();
    if (!items.isEmpty())
        selection.writeItems(items);
}

void TextInserter::writeToClipboard(const QString& text)
{
    m_clipboard->clearContents();
    m_clipboard->setString(text);
}

} // namespace quendle
