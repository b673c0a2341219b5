#include "support/TextContrast.h"

#include "support/FinishTask.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>

namespace quendle::test {

namespace {

double linear(double component)
{
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

// Widgets of the program that draw a text of their own with a painter.
bool drawsText(const QWidget& widget)
{
    static const QStringList painters = { "quendle::BrenButton", "quendle::LinkButton",
        "quendle::TabPill", "quendle::CodeBoxes", "quendle::StepMarker" };
    return painters.contains(QString::fromLatin1(widget.metaObject()->className()));
}

// What the widget shows as text; empty for none.
QString textOf(const QWidget& widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return label->text();
    if (const auto* field = qobject_cast<const QLineEdit*>(&widget))
        return field->text().isEmpty() ? field->placeholderText() : field->text();
    if (const auto* editor = qobject_cast<const QPlainTextEdit*>(&widget))
        return editor->toPlainText();
    if (!drawsText(widget))
        return {};
    // The digits typed, which go to a hidden field.
    if (const auto* field = widget.findChild<const QLineEdit*>())
        return field->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return button->text();
    return QString::fromLatin1(widget.metaObject()->className());
}

bool isLarge(const QWidget& widget)
{
    const QFont font = widget.font();
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4 / 3;
    return pixels >= 24 || (pixels >= 18.66 && font.weight() >= QFont::DemiBold);
}

// The strokes of these scripts are thinner than a pixel at the sizes of the windows' texts and
// never show their colour whole: their pixels tell less than the colour they are drawn in.
bool hasHairlineScript(const QString& text)
{
    for (const QChar c : text) {
        switch (c.script()) {
        case QChar::Script_Han:
        case QChar::Script_Hangul:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
            return true;
        default:
            break;
        }
    }
    return false;
}

// What the screen shows once the window has done drawing: two pictures in a row alike.
QImage settledScreen(const QWidget& window)
{
    QImage previous;
    QImage shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            previous = shown;
            shown = window.screen()->grabWindow(0).toImage();
            return shown == previous;
        },
        generousDeadlineMs))
        << "the window never stopped drawing";
    return shown;
}

} // namespace

double TextContrast::ratio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TextContrast::TextContrast(QWidget& window)
{
    const QImage shown = settledScreen(window);
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        const QString text = textOf(*widget).trimmed();
        if (widget->isVisible() && widget->isEnabled() && !text.isEmpty()
            && !hasHairlineScript(text))
            measure(*widget, shown);
    }
}

void TextContrast::measure(QWidget& text, const QImage& screen)
{
    const QRect visible = text.visibleRegion().boundingRect();
    if (visible.width() < 4 || visible.height() < 4)
        return;
    const double scale = screen.devicePixelRatio() > 0 ? screen.devicePixelRatio() : 1;
    const QRect global(text.mapToGlobal(visible.topLeft()), visible.size());
    const QRect pixels = QRect(global.topLeft() * scale, global.size() * scale) & screen.rect();
    QHash<QRgb, int> counts;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ++counts[screen.pixel(x, y) | 0xFF000000];
    if (counts.size() < 2)
        return;
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    double best = 1;
    QRgb ink = background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double r = ratio(QColor(it.key()), QColor(background));
        if (r > best) {
            best = r;
            ink = it.key();
        }
    }
    const QString name = textOf(text).left(40);
    const QString line = QStringLiteral("\"%1\" (%2): %3 %4 on %5")
                             .arg(name, QString::fromLatin1(text.metaObject()->className()))
                             .arg(best, 0, 'f', 2)
                             .arg(QColor(ink).name(), QColor(background).name());
    m_measured.append(line);
    if (best < (isLarge(text) ? neededLarge : needed))
        m_unreadable.append(line);
}

int shownLightness(const QWidget& widget)
{
    const QRect global(widget.mapToGlobal(QPoint()), widget.size());
    const QImage shown
        = widget.screen()
              ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
              .toImage();
    double sum = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            sum += QColor(shown.pixel(x, y)).lightness();
    const qsizetype count = qsizetype(shown.width()) * shown.height();
    return count > 0 ? int(sum / count) : 0;
}

} // namespace quendle::test
