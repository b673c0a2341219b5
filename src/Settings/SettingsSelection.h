#pragma once

#include "Settings/SettingsView.h"

#include <QObject>

namespace quendle {

// Which settings tab is selected. The window controller sets it when a caller asks for a tab,
// the view when a pill is clicked; it outlives the window, so a reopened window shows the tab
// chosen last.
class SettingsSelection final : public QObject {
    Q_OBJECT
    Q_PROPERTY(quendle::SettingsView::Tab tab READ tab WRITE setTab NOTIFY tabChanged)

public:
    explicit SettingsSelection(
        SettingsView::Tab tab = SettingsView::Tab::general, QObject* parent = nullptr);

    SettingsView::Tab tab() const { return m_tab; }
    // Assigning the tab already selected changes nothing and notifies nobody.
    void setTab(SettingsView::Tab tab);

Q_SIGNALS:
    void tabChanged();

private:
    SettingsView::Tab m_tab;
};

} // namespace quendle
