#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace quendle {

class PermissionsModel;

// The Permissions tab: one row per permission, read again when the tab appears and whenever the
// program becomes active while it is on screen (as when the person comes back from the system
// settings).
class PermissionsTab final : public QWidget {
    Q_OBJECT

public:
    // Null: the program's own way back to the settings window after a request.
    explicit PermissionsTab(std::function<void()> returnToSettings = {}, QWidget* parent = nullptr);
    ~PermissionsTab() override;

    PermissionsModel& model() { return *m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    std::unique_ptr<PermissionsModel> m_model;
    QWidget* m_card = nullptr;
};

} // namespace quendle
