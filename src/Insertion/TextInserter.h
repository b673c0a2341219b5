#pragma once

#include "Insertion/InsertionConfiguration.h"
#include "Insertion/InsertionMethod.h"
#include "Insertion/SerialTurns.h"
#include "Platform/Pasteboard/PasteboardItem.h"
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
class PasteKeystroke;

// Puts a finished transcript into the focused field of whatever application has the focus, by
// the methods of the configuration in turn; when all of them fail the text is left on the
// clipboard. Insertions never overlap: a second one waits until the first has put the user's
// clipboard back, or it would save the first's transcript as the user's clipboard.
class TextInserter {
public:
    using Method = InsertionMethod;

    class Outcome {
    public:
        static Outcome inserted(Method method) { return Outcome(method); }
        static Outcome leftOnClipboard() { return Outcome(std::nullopt); }

        bool isInserted() const { return m_method.has_value(); }
        // The method that worked; none when the text was left on the clipboard.
        std::optional<Method> method() const { return m_method; }
        bool operator==(const Outcome&) const = default;

    private:
        explicit Outcome(std::optional<Method> method)
            : m_method(method)
        {
        }
        std::optional<Method> m_method;
    };

    TextInserter(std::shared_ptr<Pasteboard> pasteboard, std::shared_ptr<PasteKeystroke> keystroke,
        std::shared_ptr<FocusedElement> focusedElement, Clock& clock = Clock::system());
    ~TextInserter();

    // The program's inserter on the desktop's clipboard, keyboard and accessibility bus.
    static TextInserter& shared();

    // `text` is non-empty and trimmed. Cancelling cuts the clipboard's hold short; the user's
    // clipboard is put back all the same.
    QCoro::Task<Outcome> insert(
        QString text, InsertionConfiguration configuration, CancelToken token = {});

    PasteKeystroke& pasteKeystroke() { return *m_keystroke; }

private:
    using Snapshot = QList<PasteboardItem>;

    QCoro::Task<bool> pasteViaClipboard(
        QString text, InsertionConfiguration configuration, CancelToken token);
    bool insertViaAccessibility(const QString& text, const InsertionConfiguration& configuration);
    QCoro::Task<Snapshot> snapshot();
    void restore(const Snapshot& snapshot);
    bool postPasteKeystroke(const InsertionConfiguration& configuration);
    void writeToClipboard(const QString& text);

    std::shared_ptr<Pasteboard> m_pasteboard;
    std::shared_ptr<PasteKeystroke> m_keystroke;
    std::shared_ptr<FocusedElement> m_focusedElement;
    Clock& m_clock;
    SerialTurns m_turns;
};

} // namespace quendle
