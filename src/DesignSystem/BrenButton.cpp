#include "DesignSystem/BrenButton.h"

#include "DesignSystem/ControlDecoration.h"
#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/ReturnPress.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace quendle {

BrenButton::BrenButton(
    const QString& title, Emphasis emphasis, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , action(std::move(action))
    , m_emphasis(emphasis)
{
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ControlDecoration::install(*this, [this] { return ControlDecoration::Shape { shape(), 9 }; });
    ReturnPress::install(*this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (this->action)
            this->action();
    });
}

void BrenButton::setEmphasis(Emphasis emphasis)
{
    m_emphasis = emphasis;
    update();
}

QFont BrenButton::titleFont() const
{
    return DesignFont::system(13, m_emphasis == Emphasis::filled ? QFont::Medium : QFont::Normal);
}

QSize BrenButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // Leaves 10 at each side of the title. Of the 7 extra in height, 1 is the shadow row that
    // paintEvent() keeps free. Rounding up avoids cutting the text: an advance of 41.3 gives a
    // width of 62.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 20)),
        int(std::ceil(metrics.height() + 7)));
}

// Room below for the shadow that falls 1 down.
QRectF BrenButton::shape() const
{
    return QRectF(rect()).adjusted(0, 0, 0, -1);
}

void BrenButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool filled = m_emphasis == Emphasis::filled;
    const QRectF shape = this->shape();
    if (!filled)
        ControlDrawing::shadow(painter, shape, 9, 0.5, 1, 0.06);
    ControlDrawing::fillRounded(painter, shape, 9, filled ? Palette::accent() : Palette::control());
    if (!filled)
        ControlDrawing::strokeInside(painter, shape, 9, 0.5, Palette::controlBorder());
    painter.setFont(titleFont());
    painter.setPen(filled ? Palette::systemWhite() : Palette::ink());
    painter.drawText(shape, Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace quendle
