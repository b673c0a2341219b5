#include "support/Pixels.h"

#include <QPainter>
#include <cmath>

namespace quendle::test {

QColor pixelAt(const QImage& image, double x, double y)
{
    const auto ratio = image.devicePixelRatio();
    // With a ratio of 2, the point (1.5, 3) reads device pixel (3, 6).
    return image.pixelColor(int(std::floor(x * ratio)), int(std::floor(y * ratio)));
}

QColor over(const QColor& top, const QColor& bottom)
{
    // Half-transparent white over opaque black gives about 0.5 per colour component and alpha 0.5
    // + 1 * 0.5 = 1.
    const auto a = top.alphaF();
    const auto blend = [&](float t, float b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(blend(top.redF(), bottom.redF()), blend(top.greenF(), bottom.greenF()),
        blend(top.blueF(), bottom.blueF()), a + bottom.alphaF() * (1 - a));
}

::testing::AssertionResult colourNear(const QColor& actual, const QColor& expected, int tolerance)
{
    const auto close = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (close(actual.red(), expected.red()) && close(actual.green(), expected.green())
        && close(actual.blue(), expected.blue()) && close(actual.alpha(), expected.alpha()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "colour " << actual.name(QColor::HexArgb).toStdString() << " is not near "
        << expected.name(QColor::HexArgb).toStdString();
}

double shareNear(const QImage& image, const QRectF& area, const QColor& colour, int tolerance)
{
    const auto ratio = image.devicePixelRatio();
    const QRect pixels
        = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect() & image.rect();
    if (pixels.isEmpty())
        return 0;
    qsizetype near = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            near += colourNear(image.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return double(near) / (qsizetype(pixels.width()) * pixels.height());
}

QImage flattened(const QImage& image, const QColor& background)
{
    QImage result(image.size(), QImage::Format_ARGB32);
    // Must precede the painter: with the ratio left at 1, an image of ratio 2 would cover only a
    // quarter of the result.
    result.setDevicePixelRatio(image.devicePixelRatio());
    result.fill(background);
    QPainter painter(&result);
    painter.drawImage(QPointF(0, 0), image);
    return result;
}

} // namespace quendle::test
