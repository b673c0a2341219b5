#include "DesignSystem/LinkButton.h"

#include "DesignSystem/ControlDecoration.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/ReturnPress.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace quendle {

LinkButton::LinkButton(const QString& title, std::function<QColor()> colour, double size,
    std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , action(std::move(action))
    , m_colour(std::move(colour))
{
    setText(title);
    setFont(DesignFont::system(size));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ControlDecoration::install(*this, 4);
    ReturnPress::install(*this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (this->action)
            this->action();
    });
}

void LinkButton::setPadding(QMargins padding)
{
    m_padding = padding;
    updateGeometry();
}

QSize LinkButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(
        int(std::ceil(metrics.horizontalAdvance(text()))) + m_padding.left() + m_padding.right(),
        int(std::ceil(metrics.height())) + m_padding.top() + m_padding.bottom());
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_colour());
    painter.drawText(
        rect().marginsRemoved(m_padding), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace quendle
