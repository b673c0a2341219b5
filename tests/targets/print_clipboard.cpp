// Prints the X clipboard's plain text, as another program would paste it, and exits. With
// --primary it prints the primary selection's, as an xterm would paste it.
#include <QApplication>
#include <QClipboard>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const auto mode = app.arguments().contains(QStringLiteral("--primary")) ? QClipboard::Selection
                                                                            : QClipboard::Clipboard;
    const QByteArray text = QApplication::clipboard()->text(mode).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}
