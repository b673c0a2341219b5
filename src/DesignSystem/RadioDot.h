#pragma once

#include <QWidget>

namespace quendle {

// A round selection mark, display only: the parent makes the row clickable.
class RadioDot : public QWidget {
    Q_OBJECT
public:
    explicit RadioDot(bool isOn, double size = 16, QWidget* parent = nullptr);

    bool isOn() const { return m_isOn; }
    void setOn(bool isOn);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isOn;
    double m_size;
};

} // namespace quendle
