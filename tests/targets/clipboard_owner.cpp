// Owns the X clipboard with plain text, HTML, a PNG's bytes and a format of its own, the way a
// user's application would after a copy, and prints "owned" once it does. Runs until killed.
// With --text it owns only the text and its HTML, as after copying a sentence in an editor.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto* data = new QMimeData;
    data->setText(QStringLiteral("copied before"));
    data->setHtml(QStringLiteral("<b>copied before</b>"));
    if (!app.arguments().contains(QStringLiteral("--text"))) {
        data->setData(QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n\0\1\2", 11));
        data->setData(QStringLiteral("application/x-quendle-note"), QByteArray(300000, 'n'));
    }
    QApplication::clipboard()->setMimeData(data);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (QApplication::clipboard()->ownsClipboard()) {
            check.stop();
            std::fputs("owned\n", stdout);
            std::fflush(stdout);
        }
    });
    check.start(20);
    return app.exec();
}
