#pragma once

#include <QWidget>

namespace quendle {

// The settings window's tab bar: the pills side by side on a rounded plate of the selection
// colour. Assistive technology reads it as a page tab list holding the pills, its page tabs.
class TabBar final : public QWidget {
    Q_OBJECT

public:
    explicit TabBar(QWidget* parent = nullptr);

    static constexpr double cornerRadius = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quendle
