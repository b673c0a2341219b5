#pragma once

#include <QWidget>

namespace quendle {

// The 6-point amber dot in front of a warning line, its bottom set on the text's first
// baseline (less `rise`).
class WarningDot : public QWidget {
    Q_OBJECT
public:
    WarningDot(const QFont& textFont, double rise, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_top;
};

} // namespace quendle
