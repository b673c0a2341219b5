#include "DesignSystem/KeyCap.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/Palette.h"

#include <QPainter>

namespace quendle {

KeyCap::KeyCap(const QString& symbol, QWidget* parent)
    : QLabel(symbol, parent)
{
    setTextFormat(Qt::PlainText);
    setFont(DesignFont::monospaced(12, QFont::Medium));
    setContentsMargins(5, 3, 5, 3);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The surrounding text's colour, also inside a button, whose children would take its own.
    setForegroundRole(QPalette::WindowText);
}

void KeyCap::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ControlDrawing::fillRounded(painter, QRectF(rect()), 4, Palette::selection());
    }
    QLabel::paintEvent(event);
}

} // namespace quendle
