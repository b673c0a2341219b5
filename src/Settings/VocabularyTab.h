#pragma once

#include "Polish/PolishModel.h"
#include "Polish/TextStyle.h"

#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

class QPlainTextEdit;
class QVBoxLayout;

namespace quendle {

class SelectableRow;
class VocabularyTabModel;

// The Vocabulary tab: the names and terms, one per line, stored after every edit; the clean-up
// switch; in own-key mode the polishing model; and the text style while clean-up is on.
class VocabularyTab final : public QWidget {
    Q_OBJECT

public:
    explicit VocabularyTab(std::unique_ptr<VocabularyTabModel> model, QWidget* parent = nullptr);
    ~VocabularyTab() override;

    VocabularyTabModel& model() { return *m_model; }
    QPlainTextEdit* editor() const { return m_editor; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeTermsBlock();
    void rebuildSettings();
    QWidget* makeCleanUpCard();
    QWidget* makeStyleBlock();
    void showText();

    std::unique_ptr<VocabularyTabModel> m_model;
    QPlainTextEdit* m_editor = nullptr;
    QVBoxLayout* m_settingsColumn = nullptr;
    QWidget* m_settings = nullptr;
    std::vector<std::pair<PolishModel, SelectableRow*>> m_modelRows;
    std::vector<std::pair<TextStyle, SelectableRow*>> m_styleRows;
    bool m_showingText = false;
};

} // namespace quendle
