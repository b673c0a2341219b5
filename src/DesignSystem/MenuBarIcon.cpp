#include "DesignSystem/MenuBarIcon.h"

#include "DesignSystem/LoopMark.h"
#include "DesignSystem/Palette.h"

#include <QPainter>
#include <QPixmap>

namespace quendle {

namespace {
constexpr double badgeRoom = 5;
constexpr double markStroke = 7.5;

QColor baseColour(MenuBarIcon::State state)
{
    switch (state) {
    case MenuBarIcon::State::recording:
        return Palette::recording();
    case MenuBarIcon::State::needsAttention: {
        auto colour = Palette::ink();
        colour.setAlphaF(0.4F);
        return colour;
    }
    case MenuBarIcon::State::idle:
    case MenuBarIcon::State::offline:
        break;
    }
    return Palette::ink();
}
} // namespace

bool MenuBarIcon::isTemplate(State state)
{
    return state == State::idle || state == State::offline;
}

void MenuBarIcon::draw(QPainter& painter, State state, const QRectF& rect)
{
    // The geometry is that of a y-up image; the painter is turned over for the drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.left(), rect.bottom());
    painter.scale(1, -1);
    const QRectF r(0, 0, rect.width(), rect.height());
    const auto base = baseColour(state);
    const auto mark
        = LoopMark::paths(QRectF(0, 0, r.width() - badgeRoom, r.height()), markStroke, false);
    LoopMark::stroke(painter, mark, base, base);
    if (state == State::needsAttention) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::warningDot());
        painter.drawEllipse(QRectF(r.right() - badgeRoom, r.center().y() + 3, 5, 5));
    } else if (state == State::offline) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(base, 1.5));
        painter.drawEllipse(QRectF(r.right() - badgeRoom - 1.5, r.bottom() - 7.5, 6, 6));
    }
    painter.restore();
}

QImage MenuBarIcon::image(State state, qreal devicePixelRatio)
{
    QImage image(QSize(width, height) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter, state, QRectF(0, 0, width, height));
    return image;
}

QIcon MenuBarIcon::trayIcon(State state)
{
    QIcon icon;
    for (const qreal ratio : { 1.0, 2.0 }) {
        QImage square(QSize(width, width) * ratio, QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::transparent);
        QPainter painter(&square);
        painter.scale(ratio, ratio);
        draw(painter, state, QRectF(0, (width - height) / 2.0, width, height));
        painter.end();
        icon.addPixmap(QPixmap::fromImage(square));
    }
    return icon;
}

} // namespace quendle
