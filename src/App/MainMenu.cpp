#include "App/MainMenu.h"

#include "Support/Localized.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace quendle {

namespace {

// The commands belong to a widget that is never shown.
std::unique_ptr<QWidget>& holder()
{
    static std::unique_ptr<QWidget> widget;
    return widget;
}

// A shortcut of a hidden widget never fires, so the quit key is watched for every window: it
// counts while one of the program's windows is active (the overlay never is).
class QuitKeyFilter final : public QObject {
public:
    QuitKeyFilter(QAction* quit, QObject* parent)
        : QObject(parent)
        , m_quit(quit)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !m_quit || !QApplication::activeWindow())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (QKeySequence(key->keyCombination()) != m_quit->shortcut())
            return false;
        m_quit->trigger();
        return true;
    }

private:
    QPointer<QAction> m_quit;
};

// The text fields handle the editing keys themselves; the commands, when triggered, go to the
// focused field as a menu's would.
void sendToFocus(const char* command)
{
    if (auto* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, command);
}

QAction* command(
    QWidget* owner, const QString& title, const QKeySequence& keys, std::function<void()> perform)
{
    auto* action = new QAction(title, owner);
    action->setShortcut(keys);
    QObject::connect(action, &QAction::triggered, owner, std::move(perform));
    owner->addAction(action);
    return action;
}
} // namespace

void MainMenu::install(std::function<void()> quit)
{
    if (!quit)
        quit = [] { QCoreApplication::quit(); };
    auto owner = std::make_unique<QWidget>();
    owner->setObjectName(QStringLiteral("mainMenu"));
    auto* quitAction = command(owner.get(), localized("Quit Quendle"),
        QKeySequence(Qt::CTRL | Qt::Key_Q), std::move(quit));
    qApp->installEventFilter(new QuitKeyFilter(quitAction, owner.get()));
    const struct {
        const char* title;
        QKeySequence keys;
        const char* method;
    } edits[] = {
        { "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), "undo" },
        { "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "redo" },
        { "Cut", QKeySequence(Qt::CTRL | Qt::Key_X), "cut" },
        { "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), "copy" },
        { "Paste", QKeySequence(Qt::CTRL | Qt::Key_V), "paste" },
        { "Select All", QKeySequence(Qt::CTRL | Qt::Key_A), "selectAll" },
    };
    for (const auto& edit : edits) {
        const auto* method = edit.method;
        command(owner.get(), localized(edit.title), edit.keys, [method] { sendToFocus(method); });
    }
    holder() = std::move(owner);
}

QList<QAction*> MainMenu::actions()
{
    return holder() ? holder()->actions() : QList<QAction*>();
}

} // namespace quendle
