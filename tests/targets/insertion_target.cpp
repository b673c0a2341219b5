// A window with one focused text field that writes its whole text to the file named by its first
// argument every time the text changes. It prints its X window id once the window is on screen
// and "active" once it has the focus. With --select TEXT the field starts with TEXT, all of it
// selected. With --terminal the field acts as a terminal does: its accessible role is "terminal"
// and it pastes on Control+Shift+V, not on Control+V. With --late it asks for the clipboard
// only two seconds after the paste keys, as a terminal that first warns about the paste does.
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QSaveFile>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

void report(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.commit();
    }
}

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

bool pastesLate = false;

class TerminalField : public QTextEdit {
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const auto modifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
        if (event->key() != Qt::Key_V || !(modifiers & Qt::ControlModifier))
            return QTextEdit::keyPressEvent(event);
        if (!(modifiers & Qt::ShiftModifier))
            return;
        if (pastesLate)
            QTimer::singleShot(2000, this, [this] { paste(); });
        else
            paste();
    }
};

class TerminalAccessible : public QAccessibleWidget {
public:
    explicit TerminalAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Terminal)
    {
    }
};

QAccessibleInterface* terminalAccessible(const QString&, QObject* object)
{
    if (auto* field = dynamic_cast<TerminalField*>(object))
        return new TerminalAccessible(field);
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2)
        return 2;
    const QString output = arguments.at(1);

    const bool terminal = arguments.contains(QStringLiteral("--terminal"));
    pastesLate = arguments.contains(QStringLiteral("--late"));
    if (terminal)
        QAccessible::installFactory(terminalAccessible);
    std::unique_ptr<QTextEdit> fieldHolder(terminal ? new TerminalField : new QTextEdit);
    QTextEdit& field = *fieldHolder;
    field.setAcceptRichText(false);
    field.setWindowTitle(QStringLiteral("Quendle insertion target"));
    const int select = arguments.indexOf(QStringLiteral("--select"));
    if (select > 0 && select + 1 < arguments.size()) {
        field.setPlainText(arguments.at(select + 1));
        field.selectAll();
    }
    const bool stamps = arguments.contains(QStringLiteral("--stamps"));
    QObject::connect(&field, &QTextEdit::textChanged, [&] {
        if (stamps) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            say("text " + QByteArray::number(qlonglong(now.count())));
        }
        report(output, field.toPlainText());
    });
    QObject::connect(&app, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
        if (now == &field)
            say("active");
    });
    field.resize(400, 200);
    field.show();
    field.setFocus();

    QTimer exposed;
    QObject::connect(&exposed, &QTimer::timeout, [&] {
        if (field.windowHandle() && field.windowHandle()->isExposed()) {
            exposed.stop();
            say(QByteArray::number(qulonglong(field.winId())));
        }
    });
    exposed.start(20);
    return app.exec();
}
