#pragma once

#include <QWidget>
#include <vector>

namespace quendle {

// A still picture of the recording overlay at its recording size: the red dot and fourteen
// bars of the level meter on the overlay's capsule. Nothing in it moves.
class IndicatorPreview : public QWidget {
    Q_OBJECT
public:
    explicit IndicatorPreview(QWidget* parent = nullptr);

    std::vector<double> heights { 4, 9, 14, 18, 11, 16, 7, 12, 17, 9, 5, 13, 8, 4 };

    // The capsule's rectangle; the widget keeps room around it for the shadow.
    QRectF capsule() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quendle
