#pragma once

#include <QWidget>

namespace quendle {

// The logo on its tile, 52 by 52, with a soft shadow under it: heads the checklist and the
// sign-in screen.
class AppMark : public QWidget {
    Q_OBJECT
public:
    explicit AppMark(QWidget* parent = nullptr);

    static constexpr int side = 52;
    // The tile's rectangle inside the widget, which keeps room for the shadow below it.
    static QRect tile();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quendle
