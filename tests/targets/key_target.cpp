// A window with one focused line edit that prints every key event it receives:
// "press <X key code>" or "release <X key code>", one per line. The first line is
// "ready <window id>" once the window is shown.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

namespace {

class KeyLineEdit : public QLineEdit {
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        report("press", event);
        QLineEdit::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        report("release", event);
        QLineEdit::keyReleaseEvent(event);
    }

private:
    static void report(const char* what, const QKeyEvent* event)
    {
        std::printf("%s %u\n", what, event->nativeScanCode());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    KeyLineEdit edit;
    edit.setWindowTitle(QStringLiteral("key target"));
    edit.resize(300, 40);
    edit.show();
    edit.setFocus();
    QTimer::singleShot(0, &edit, [&edit] {
        std::printf("ready %llu\n", static_cast<unsigned long long>(edit.winId()));
        std::fflush(stdout);
    });
    return app.exec();
}
