// Owns the X clipboard with plain text, HTML, a PNG's bytes and a format of its own, the way a
// user's application would after a copy, and prints "owned" once it does. Runs until killed.
// With --text it owns only the text and its HTML, as after copying a sentence in an editor. With
// --slow it answers every request (the list of formats too) only after a second, as a busy
// program does.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

class SlowData final : public QMimeData {
public:
    QStringList formats() const override
    {
        QThread::sleep(1);
        return QMimeData::formats();
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        QThread::sleep(1);
        return QMimeData::retrieveData(mimeType, type);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool slow = app.arguments().contains(QStringLiteral("--slow"));
    QMimeData* data = slow ? new SlowData : new QMimeData;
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
