// A window with one focused text field that writes its whole text to the file named by its first
// argument every time the text changes. It prints its X window id once the window is on screen
// and "active" once it has the focus. With --select TEXT the field starts with TEXT, all of it
// selected.
#include <QApplication>
#include <QSaveFile>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <cstdio>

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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2)
        return 2;
    const QString output = arguments.at(1);

    QTextEdit field;
    field.setAcceptRichText(false);
    field.setWindowTitle(QStringLiteral("Quendle insertion target"));
    const int select = arguments.indexOf(QStringLiteral("--select"));
    if (select > 0 && select + 1 < arguments.size()) {
        field.setPlainText(arguments.at(select + 1));
        field.selectAll();
    }
    QObject::connect(&field, &QTextEdit::textChanged, [&] { report(output, field.toPlainText()); });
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
