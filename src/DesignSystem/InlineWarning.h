#pragma once

#include <QWidget>

class QLabel;

namespace quendle {

// An amber dot and a line of amber text that wraps as far as it needs.
class InlineWarning : public QWidget {
    Q_OBJECT
public:
    explicit InlineWarning(const QString& text, QWidget* parent = nullptr);
    QLabel* textLabel() const { return m_text; }

private:
    QLabel* m_text;
};

} // namespace quendle
