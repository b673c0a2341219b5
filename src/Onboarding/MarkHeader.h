#pragma once

#include <QWidget>

class QLabel;

namespace quendle {

// The logo tile beside a title and a subtitle that wraps: the head of the checklist and of the
// sign-in screen. The screens set and style the two texts themselves.
class MarkHeader : public QWidget {
    Q_OBJECT
public:
    explicit MarkHeader(QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    QLabel* subtitle() const { return m_subtitle; }

private:
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
};

} // namespace quendle
