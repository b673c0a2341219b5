#pragma once

#include "DesignSystem/TextColour.h"

#include <QWidget>

namespace quendle {

// A filled circle 7 points wide in a palette colour its owner sets, read as it is
// drawn: the state of a key or a permission.
class StatusDot final : public QWidget {
    Q_OBJECT

public:
    explicit StatusDot(TextColour::Member colour, QWidget* parent = nullptr);

    QColor colour() const { return m_colour(); }
    void setColour(TextColour::Member colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextColour::Member m_colour;
};

} // namespace quendle
