#pragma once

#include <QAbstractButton>
#include <functional>

namespace quendle {

// A text button of the program's own look: quiet, or filled with the accent. A disabled one is
// drawn faded and ignores clicks (ControlDecoration).
class BrenButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Emphasis { normal, filled };

    explicit BrenButton(const QString& title, Emphasis emphasis = Emphasis::normal,
        std::function<void()> action = {}, QWidget* parent = nullptr);

    Emphasis emphasis() const { return m_emphasis; }
    void setEmphasis(Emphasis emphasis);
    QSize sizeHint() const override;

    std::function<void()> action;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    QRectF shape() const;
    Emphasis m_emphasis;
};

} // namespace quendle
