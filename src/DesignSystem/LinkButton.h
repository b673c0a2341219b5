#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>

namespace quendle {

// A text-only button: the title in a palette colour, no chrome. It takes the keyboard focus
// like any button and shows it, faded while disabled, as every control does (ControlDecoration).
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    LinkButton(const QString& title, std::function<QColor()> colour, double size,
        std::function<void()> action = {}, QWidget* parent = nullptr);

    // Room around the title that reacts to clicks too.
    void setPadding(QMargins padding);
    QSize sizeHint() const override;
    QColor colour() const { return m_colour(); }

    std::function<void()> action;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QColor()> m_colour;
    QMargins m_padding;
};

} // namespace quendle
