#pragma once

#include "Support/RawValue.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

class QHBoxLayout;
class QScrollArea;

namespace quendle {

class HotkeyManager;
class SettingsSelection;
class TabPill;

// The root view of the settings window: its own title bar with a row of tab pills, a divider,
// and a scrolling content area that holds the selected tab's view, one at a time.
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    class Tab {
    public:
        enum Value { general, keys, model, dictionary, permissions, account };
        QUENDLE_RAW_VALUE_ENUM(Tab, { general, u"general" }, { keys, u"keys" }, { model, u"model" },
            { dictionary, u"dictionary" }, { permissions, u"permissions" }, { account, u"account" })
        constexpr Tab() = default;

        QString id() const { return rawValue(); }
        QString title() const; // localized

        // The tabs of the tab bar for the service mode of this moment.
        static std::vector<Tab> visible();
    };

    SettingsView(HotkeyManager* hotkeys, SettingsSelection& selection, QWidget* parent = nullptr);

    static constexpr int width = 680;
    static constexpr int titleBarHeight = 52;
    // Between the window's sides and a tab's content.
    static constexpr int contentInset = 24;

    // The pills of the tab bar, in order; for tests and accessibility.
    const std::vector<TabPill*>& pills() const { return m_pills; }
    // The view of the selected tab inside the content area.
    QWidget* tabContent() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeTitleBar();
    QWidget* makeSeparator();
    QScrollArea* makeContentArea();
    void buildTabBar();
    void buildContent();
    QWidget* makeTabView(Tab tab);
    static void discard(QWidget* widget);
    void revealFocusSoon();

    HotkeyManager* m_hotkeys;
    SettingsSelection& m_selection;
    QHBoxLayout* m_pillRow = nullptr;
    std::vector<TabPill*> m_pills;
    QScrollArea* m_content = nullptr;
    QPointer<QWidget> m_tabView;
    bool m_revealPending = false;
};

} // namespace quendle
