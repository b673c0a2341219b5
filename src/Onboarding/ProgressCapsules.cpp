/*
 * Draws a row of small capsules, one for each flag given to display(), which also fixes the
 * widget's size to the row.
 */
#include "Onboarding/ProgressCapsules.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/Palette.h"

#include <QPainter>

namespace quendle {

namespace {
constexpr int capsuleWidth = 16;
constexpr int capsuleHeight = 4;
constexpr int spacing = 4;
} // namespace

ProgressCapsules::ProgressCapsules(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ProgressCapsules::display(std::vector<bool> filled)
{
    // The same flags cause neither a new layout nor a repaint.
    if (m_filled == filled)
        return;
    m_filled = std::move(filled);
    const int count = int(m_filled.size());
    // Four capsules take 4 * 16 + 3 * 4 = 76 pixels. With none, max() keeps the gap count at 0
    // instead of -1.
    setFixedSize(count * capsuleWidth + std::max(0, count - 1) * spacing, capsuleHeight);
    update();
}

void ProgressCapsules::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t index = 0; index < m_filled.size(); ++index) {
        // Each capsule starts 20 pixels after the one before; half the height as radius rounds the
        // ends fully.
        const QRectF capsule(
            double(index) * (capsuleWidth + spacing), 0, capsuleWidth, capsuleHeight);
        ControlDrawing::fillRounded(painter, capsule, capsuleHeight / 2.0,
            m_filled[index] ? Palette::accent() : Palette::track());
    }
}

} // namespace quendle
