#pragma once

#include "Insertion/InsertionConfiguration.h"
#include "Insertion/InsertionMethod.h"
#include "Insertion/SerialTurns.h"
#include "Platform/Keyboard/PasteKeystroke.h"
#include "Platform/Pasteboard/PasteboardCopy.h"
#include "Support/Cancellation.h"
#include "Support/Clock.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace quendle {

class FocusedElement;
class Pasteboard;

// Puts a finished transcript into the focused field of whatever application has the focus, by
// the methods of the configuration in turn; when all of them fail the text is left on the
// clipboard. Insertions never overlap: a second one waits until the first has put the user's
// clipboard back, or it would save the first's transcript as the user's clipboard.
class TextInserter {
public:
    using Method = InsertionMethod;

    class Outcome {
    public:
        static Outcome inserted(Method method) { return Outcome(method, true); }
        static Outcome leftOnClipboard() { return Outcome(std::nullopt, true); }
        // Nothing inserted, and the clipboard left as the user had it: it could not be saved
        // whole, so it could not have been given back.
        static Outcome notInserted() { return Outcome(std::nullopt, false); }

        bool isInserted() const { return m_method.has_value(); }
        // The method that worked; none when the text was not inserted.
        std::optional<Method> method() const { return m_method; }
        bool isOnClipboard() const { return m_onClipboard; }
        bool operator==(const Outcome&) const = default;

    private:
        Outcome(std::optional<Method> method, bool onClipboard)
            : m_method(method)
            , m_onClipboard(onClipboard)
        {
        }
        std::optional<Method> m_method;
        bool m_onClipboard;
    };

    // How long another program's hold on the keyboard is waited out before a paste, and how
    // long the target has to ask for the pasted text.
    static constexpr Duration keyboardGrabWait = std::chrono::seconds(3);
    static constexpr Duration pasteRequestWait = std::chrono::seconds(5);

    TextInserter(std::shared_ptr<Pasteboard> clipboard,
        std::shared_ptr<Pasteboard> primarySelection, std::shared_ptr<PasteKeystroke> keystroke,
        std::shared_ptr<FocusedElement> focusedElement, Clock& clock = Clock::system());
    ~TextInserter();

    // The program's inserter on the desktop's selections, keyboard and accessibility bus.
    static TextInserter& shared();

    // `text` is non-empty and trimmed. Cancelling cuts the clipboard's hold short; the user's
    // clipboard is put back all the same.
    QCoro::Task<Outcome> insert(
        QString text, InsertionConfiguration configuration, CancelToken token = {});

    // At the program's end: runs the event loop until an insertion under way has given the
    // user's selection back, at most for `limit`. What the program then holds on the clipboard
    // is what Qt hands to the desktop's clipboard manager as it closes (SAVE_TARGETS), so it
    // must be the user's, not the transcript.
    void finishBeforeExit(Duration limit);
    bool isInserting() const { return m_turns.isHeld(); }

    PasteKeystroke& pasteKeystroke() { return *m_keystroke; }

private:
    enum class Paste { posted, failed, clipboardNotWhole };

    QCoro::Task<> finishInsertion(Duration limit);
    QCoro::Task<Paste> pasteViaClipboard(
        QString text, InsertionConfiguration configuration, CancelToken token);
    QCoro::Task<bool> keyboardIsFree(CancelToken token);
    QCoro::Task<bool> holdUntilAsked(
        Pasteboard& selection, qsizetype characters, double hold, CancelToken token);
    bool insertViaAccessibility(const QString& text, const InsertionConfiguration& configuration);
    void restore(Pasteboard& selection, const QList<PasteboardItem>& items);
    void writeToClipboard(const QString& text);

    std::shared_ptr<Pasteboard> m_clipboard;
    std::shared_ptr<Pasteboard> m_primarySelection;
    std::shared_ptr<PasteKeystroke> m_keystroke;
    std::shared_ptr<FocusedElement> m_focusedElement;
    Clock& m_clock;
    SerialTurns m_turns;
};

} // namespace quendle
