#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <gtest/gtest.h>

namespace quendle::test {

// The colour of the pixel that covers the point (x, y) in the image's own coordinates.
QColor pixelAt(const QImage& image, double x, double y);
// The colour `top` painted over `bottom`.
QColor over(const QColor& top, const QColor& bottom);
// Components (0...255, alpha included) within `tolerance` of each other.
::testing::AssertionResult colourNear(
    const QColor& actual, const QColor& expected, int tolerance = 3);
// The share (0...1) of the pixels covering `area` (the image's own coordinates) whose colour is
// within `tolerance` of `colour`.
double shareNear(const QImage& image, const QRectF& area, const QColor& colour, int tolerance = 3);
// The image rendered onto an opaque background, so translucent drawings compare as seen.
QImage flattened(const QImage& image, const QColor& background);

} // namespace quendle::test
