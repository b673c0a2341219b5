#pragma once

#include <QWidget>

class QLabel;

namespace quendle {

// An amber banner: a message that wraps as far as it needs and a trailing view (typically a
// button) kept vertically centred.
class NoticeBanner : public QWidget {
    Q_OBJECT
public:
    // The banner takes ownership of the trailing view.
    NoticeBanner(const QString& message, QWidget* trailing, QWidget* parent = nullptr);
    QLabel* messageLabel() const { return m_message; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_message;
};

} // namespace quendle
