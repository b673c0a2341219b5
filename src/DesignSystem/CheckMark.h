#pragma once

#include <QWidget>

namespace quendle {

// A 14-point check box, display only.
class CheckMark : public QWidget {
    Q_OBJECT
public:
    explicit CheckMark(bool isOn, QWidget* parent = nullptr);

    bool isOn() const { return m_isOn; }
    void setOn(bool isOn);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isOn;
};

} // namespace quendle
