#pragma once

#include <QColor>
#include <QWidget>

namespace quendle {

// The logo mark, centred in whatever size the widget is given.
class LoopMarkView : public QWidget {
    Q_OBJECT
public:
    explicit LoopMarkView(QWidget* parent = nullptr);

    // The cursor's red is taken when the view is made, as the scheme is at that moment.
    QColor ink;
    QColor cursor;
    double strokeWidth = 5.5;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quendle
