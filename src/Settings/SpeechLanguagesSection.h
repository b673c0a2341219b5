#pragma once

#include "Settings/SpeechLanguagesPicker.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace quendle {

class GeneralTabModel;
class PillSwitch;
class SettingRow;

// The first section of the General tab: automatic detection, or one or two picked languages
// out of a grid with a search field. Every edit goes to the General tab's model, which stores it.
class SpeechLanguagesSection final : public QWidget {
    Q_OBJECT

public:
    explicit SpeechLanguagesSection(GeneralTabModel& model, QWidget* parent = nullptr);

    // For tests and accessibility: the search field and the grid's tiles, in grid order.
    QLineEdit* searchField() const { return m_search; }
    std::vector<QWidget*> tiles() const;
    QLabel* summaryLabel() const { return m_summary; }
    QLabel* countLabel() const { return m_count; }
    QWidget* picker() const { return m_picker; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makePicker();
    QWidget* makeSearchField();
    void refresh();
    void rebuildGrid();
    QWidget* tile(const QString& code);
    void toggle(const QString& code);

    GeneralTabModel& m_model;
    SpeechLanguagesPicker m_order;
    QLabel* m_summary = nullptr;
    PillSwitch* m_switch = nullptr;
    SettingRow* m_switchRow = nullptr;
    QWidget* m_picker = nullptr;
    QLabel* m_count = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QLabel* m_emptyNote = nullptr;
    std::vector<QPointer<QWidget>> m_tiles;
};

} // namespace quendle
