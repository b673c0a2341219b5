#include "Update/MessageBoxAlerts.h"
#include "Update/Updater.h"
#include "support/ModalDialog.h"
#include "support/RootWindowWatch.h"
#include "support/UpdateFixtures.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

// A check ends while another program's window is in front; its alert must not open behind it.
TEST(MessageBoxAlertsX11Test, TheAlertAsksToComeToTheFront)
{
    test::RootWindowWatch watch;
    ASSERT_TRUE(watch.isConnected());
    std::optional<test::RootWindowWatch::ClientMessage> request;
    xcb_window_t boxWindow = 0;
    test::whenModalShown([&](QWidget* dialog) {
        boxWindow = xcb_window_t(dialog->winId());
        request = watch.awaitClientMessage("_NET_ACTIVE_WINDOW");
        dialog->close();
    });
    MessageBoxAlerts().message(
        QStringLiteral("You're up to date."), QStringLiteral("Installed version: 0.1.0"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->window, boxWindow);
    EXPECT_EQ(request->data[0], 1u);
}

// How many pixels of the image are close to that colour.
int pixelsNear(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            if (std::abs(seen.red() - colour.red()) < 24
                && std::abs(seen.green() - colour.green()) < 24
                && std::abs(seen.blue() - colour.blue()) < 24)
                ++count;
        }
    }
    return count;
}

// Whoever answers for the feed's host writes the version: the question shows its characters,
// never a heading, a link or a picture from the disk that markup in it would draw.
TEST(MessageBoxAlertsX11Test, TheQuestionShowsMarkupInTheVersionAsItsCharacters)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("picture.png"));
    QImage magenta(120, 60, QImage::Format_RGB32);
    magenta.fill(QColor(255, 0, 255));
    ASSERT_TRUE(magenta.save(picture));
    const QString bundle = folder.filePath(QStringLiteral("Quendle"));
    test::writeBundle(bundle, QString::number(Updater::currentBuild()), "#!/bin/sh\n");
    Updater updater(Clock::system(), QUrl(QStringLiteral("https://127.0.0.1:1")), bundle);

    UpdateFeed feed;
    feed.version = QStringLiteral("<h1>2.0</h1><a href=\"https://example.com/\">release notes</a>"
                                  "<img src=\"%1\">")
                       .arg(picture);
    feed.build = Updater::currentBuild() + 1;
    feed.url = QUrl(QStringLiteral("https://127.0.0.1:1/download/Quendle-2.zip"));
    feed.sha256 = QStringLiteral("ab12");
    const QString shown = QStringLiteral("Quendle will restart. New version: ") + feed.version;

    QString informative;
    QList<Qt::TextFormat> formats;
    QImage drawn;
    QColor link;
    test::whenModalShown([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        informative = box->informativeText();
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() == box->text() || label->text() == informative)
                formats << label->textFormat();
        }
        drawn = box->grab().toImage();
        link = box->palette().color(QPalette::Link);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text().remove(u'&') == QLatin1String("Later"))
                button->click();
        }
    });
    updater.setState(Updater::State::available(feed));
    updater.installAvailable();

    EXPECT_EQ(informative, shown);
    EXPECT_EQ(formats, QList<Qt::TextFormat>({ Qt::PlainText, Qt::PlainText }));
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(pixelsNear(drawn, QColor(255, 0, 255)), 0) << "the picture was drawn";
    EXPECT_EQ(pixelsNear(drawn, link), 0) << "a link was drawn";
    EXPECT_EQ(updater.state(), Updater::State::available(feed));
}

} // namespace
