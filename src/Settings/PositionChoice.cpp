#include "PositionChoice.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/RadioDot.h"
#include "Settings/SettingsText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quendle {

namespace {

// The miniature screen, drawn with its origin at the top-left corner.
class Miniature final : public QWidget {
public:
    // The reference to the tile stays valid because the layout makes this widget the tile's child.
    Miniature(HUDPosition position, const PositionChoice& tile)
        : m_position(position)
        , m_tile(tile)
    {
        setFixedHeight(PositionChoice::miniatureHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        QPainterPath clip;
        clip.addRoundedRect(bounds, 11, 11);
        painter.setClipPath(clip);
        painter.fillRect(bounds, Palette::desktop());
        const double w = bounds.width();
        const double h = bounds.height();
        switch (m_position) {
        case HUDPosition::aboveDock:
            dock(painter, w, h);
            hudPill(painter, QPointF(w / 2 - 15, h - 20 - 4));
            break;
        case HUDPosition::atCursor:
            textLine(painter, QRectF(14, 22, 56, 4));
            textLine(painter, QRectF(14, 32, 38, 4));
            painter.fillRect(QRectF(55, 29, 1.5, 10), Palette::ink());
            hudPill(painter, QPointF(60, 44));
            break;
        case HUDPosition::off:
            dock(painter, w, h);
            break;
        }
        painter.setClipping(false);
        if (m_tile.isSelected())
            ControlDrawing::strokeInside(painter, bounds, 11, 2, Palette::accent());
        // The tile's focus, just inside the border of a selected one.
        ControlDrawing::focusRingInside(painter, m_tile, bounds, 11);
    }

private:
    static void dock(QPainter& painter, double w, double h)
    {
        // In a tile 200 wide the dock is 80 wide and runs from 60 to 140.
        const double width = w * 0.4;
        ControlDrawing::fillRounded(
            painter, QRectF(w / 2 - width / 2, h - 8.5 - 3.5, width, 7), 3, Palette::dockChrome());
    }

    static void hudPill(QPainter& painter, QPointF topLeft)
    {
        ControlDrawing::fillRounded(
            painter, QRectF(topLeft, QSizeF(30, 8)), 4, Palette::hudMiniature());
    }

    static void textLine(QPainter& painter, const QRectF& rect)
    {
        ControlDrawing::fillRounded(painter, rect, rect.height() / 2, Palette::sketchLines());
    }

    HUDPosition m_position;
    const PositionChoice& m_tile;
};

} // namespace

PositionChoice::PositionChoice(
    HUDPosition position, bool isSelected, std::function<void()> action, QWidget* parent)
    : SelectableRow(position.title(), isSelected, std::move(action), parent)
    , m_position(position)
    , m_dot(new RadioDot(isSelected, 14))
{
    // One row of its card is chosen at a time: assistive technology reads it as a radio button.
    setAutoExclusive(true);
    setObjectName(position.rawValue());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    add(*column, new Miniature(position, *this));
    auto* line = new QHBoxLayout;
    line->setSpacing(7);
    add(*line, m_dot);
    add(*line, SettingsText::label(position.title(), 13, QFont::Normal, &Palette::ink));
    line->addStretch(1);
    column->addLayout(line);
    // Choosing another tile unchooses this one, which the miniature's border shows too.
    connect(this, &QAbstractButton::toggled, this, [this](bool isOn) {
        m_dot->setOn(isOn);
        update();
        for (QWidget* child : findChildren<QWidget*>())
            child->update();
    });
}

// The miniature draws the tile's focus, over the place where a row draws its own.
void PositionChoice::paintEvent(QPaintEvent*) { }

} // namespace quendle
