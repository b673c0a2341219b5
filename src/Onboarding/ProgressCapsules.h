#pragma once

#include <QWidget>
#include <vector>

namespace quendle {

// The footer's progress: one small capsule per step of the mode, filled in the accent once its
// step is done.
class ProgressCapsules : public QWidget {
    Q_OBJECT
public:
    explicit ProgressCapsules(QWidget* parent = nullptr);

    void display(std::vector<bool> filled);
    const std::vector<bool>& filled() const { return m_filled; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<bool> m_filled;
};

} // namespace quendle
