#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace quendle {

// A settings row: the title with an optional caption under it, and a control at the far end.
class SettingRow final : public QWidget {
    Q_OBJECT

public:
    // The row takes ownership of the control.
    SettingRow(const QString& title, const std::optional<QString>& caption, QWidget* control,
        QWidget* parent = nullptr);

    QLabel* captionLabel() const { return m_caption; }

private:
    QLabel* m_caption = nullptr;
};

} // namespace quendle
