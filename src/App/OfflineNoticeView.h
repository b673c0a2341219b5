#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>

class QPushButton;

namespace quendle {

// The content of the on-device notice: what happens, why, when regular mode returns, a way to
// write to us, and a button that closes it.
class OfflineNoticeView : public QWidget {
    Q_OBJECT
public:
    explicit OfflineNoticeView(const QDateTime& until, QWidget* parent = nullptr);

    // "Got it" and a focus that leaves the notice call it.
    std::function<void()> onClose;

    // The height that shows every line at the notice's width.
    void fitToContent();
    // Shows the window on top without giving it the keyboard focus.
    void showWithoutFocus();
    QPushButton* gotIt() const { return m_gotIt; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QPushButton* m_gotIt = nullptr;
    bool m_wasActive = false;
};

} // namespace quendle
