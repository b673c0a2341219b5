#pragma once

#include <QWidget>
#include <memory>

class QPlainTextEdit;
class QVBoxLayout;

namespace quendle {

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
    bool m_showingText = false;
};

} // namespace quendle
