// Prints the X clipboard's plain text, as another program would paste it, and exits.
#include <QApplication>
#include <QClipboard>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QByteArray text = QApplication::clipboard()->text().toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}
