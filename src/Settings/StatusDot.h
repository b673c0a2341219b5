#pragma once

#include <QColor>
#include <QWidget>

namespace quendle {

// A filled circle 7 points wide in a colour its owner sets: the state of a key or a permission.
class StatusDot final : public QWidget {
    Q_OBJECT

public:
    explicit StatusDot(const QColor& colour, QWidget* parent = nullptr);

    const QColor& colour() const { return m_colour; }
    void setColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

} // namespace quendle
