#pragma once

#include <QWidget>

namespace quendle {

// The round marker at the start of a checklist row: the row's number, or a check mark once the
// step is done; ringed in the accent while it is the step to do next.
class StepMarker : public QWidget {
    Q_OBJECT
public:
    explicit StepMarker(int number, QWidget* parent = nullptr);

    void display(bool isDone, bool isActive);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_number;
    bool m_isDone = false;
    bool m_isActive = false;
};

} // namespace quendle
