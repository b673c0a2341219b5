#pragma once

#include <QAbstractButton>
#include <functional>

namespace quendle {

// One pill of the settings tab bar: a borderless button whose whole rectangle is clickable; a
// selected pill sits on a raised control-coloured plate.
class TabPill final : public QAbstractButton {
    Q_OBJECT

public:
    TabPill(
        QString title, bool isSelected, std::function<void()> action, QWidget* parent = nullptr);

    bool isSelected() const { return m_isSelected; }
    QSize sizeHint() const override;

    static constexpr double cornerRadius = 9;
    static constexpr int horizontalInset = 11;
    static constexpr int verticalInset = 4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintPlate(QPainter& painter) const;

    bool m_isSelected;
    std::function<void()> m_action;
};

} // namespace quendle
