#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace quendle {

// A control that shows an on/off state its owner gives it and, on a click or the space bar,
// only asks the owner for the opposite.
class ToggleControl : public QWidget {
    Q_OBJECT
public:
    ToggleControl(bool isOn, QString label, QWidget* parent = nullptr);

    bool isOn() const { return m_isOn; }
    void setOn(bool isOn);
    const QString& label() const { return m_label; }
    // Asks the owner for the opposite state.
    void toggle();

    std::function<void(bool)> onChange;

protected:
    // The shown state changed; the control redraws or animates.
    virtual void shownStateChanged() = 0;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_isOn;
    QString m_label;
};

} // namespace quendle
