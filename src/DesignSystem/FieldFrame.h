#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>
#include <functional>

namespace quendle {

// A text editor without chrome of its own on a rounded field in the palette's control colour,
// with a border drawn inside the edge that its owner chooses from the editor's focus, and the
// focus ring around it while the keyboard has put the focus there.
class FieldFrame : public QWidget {
    Q_OBJECT
public:
    struct Stroke {
        QColor colour;
        double width;
        bool operator==(const Stroke&) const = default;
    };
    using BorderRule = std::function<Stroke(bool focused)>;

    // The frame takes the editor as its child, strips its own frame and background, and insets
    // it by `insets`.
    FieldFrame(QWidget* editor, QMargins insets, double radius, BorderRule border,
        QWidget* parent = nullptr);

    QWidget* editor() const { return m_editor; }
    Stroke border() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* m_editor;
    double m_radius;
    BorderRule m_border;
};

} // namespace quendle
