/*
 * Stores the new tab before signalling, so a listener that calls tab() from its slot reads the new
 * value.
 */
#include "SettingsSelection.h"

namespace quendle {

SettingsSelection::SettingsSelection(SettingsView::Tab tab, QObject* parent)
    : QObject(parent)
    , m_tab(tab)
{
}

void SettingsSelection::setTab(SettingsView::Tab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
}

} // namespace quendle
