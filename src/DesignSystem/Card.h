#pragma once

#include <QWidget>

class QVBoxLayout;

namespace quendle {

// A rounded panel around a column of rows that touch; the rows bring their own padding.
class Card : public QWidget {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);

    // The card takes ownership of the row.
    void addRow(QWidget* row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_rows;
};

} // namespace quendle
