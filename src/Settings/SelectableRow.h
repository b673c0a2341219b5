#pragma once

#include <QAbstractButton>
#include <functional>

class QBoxLayout;

namespace quendle {

// A borderless button whose whole rectangle takes the click, holding a row of other widgets
// that the clicks pass through. It shows whether it is selected as its owner says (assistive
// technology reads it as checked) and only reports the click; the owner changes the selection.
// Rows of which one is chosen at a time (auto-exclusive ones) form a group as radio buttons do:
// Tab stops only at the chosen row, and the arrow keys choose the next one.
class SelectableRow : public QAbstractButton {
    Q_OBJECT

public:
    SelectableRow(QString accessibleName, bool isSelected, std::function<void()> action,
        QWidget* parent = nullptr);

    bool isSelected() const { return isChecked(); }
    // As the owner says; in a group, choosing one row unchooses the one chosen before.
    void setSelected(bool isSelected);
    // Adds a widget of the content; it no longer takes clicks of its own.
    void add(QBoxLayout& layout, QWidget* widget, int stretch = 0,
        Qt::Alignment alignment = Qt::Alignment());

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    void keepTabStopOnChoice();

    std::function<void()> m_action;
};

} // namespace quendle
