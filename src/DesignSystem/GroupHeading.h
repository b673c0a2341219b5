#pragma once

#include <QLabel>

namespace quendle {

// A small heading above a group, shown exactly as given.
class GroupHeading : public QLabel {
    Q_OBJECT
public:
    explicit GroupHeading(const QString& text, QWidget* parent = nullptr);
};

} // namespace quendle
