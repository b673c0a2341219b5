#pragma once

#include "DesignSystem/TextColour.h"
#include "Settings/ModelTabModel.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;

namespace quendle {

class BrenButton;
class StatusDot;

// The Model tab of own-key mode: the OpenAI key (typed, saved, removed, tested) and the
// transcription model with its price. All state lives in the tab's model.
class ModelTab final : public QWidget {
    Q_OBJECT

public:
    explicit ModelTab(QWidget* parent = nullptr);
    explicit ModelTab(ModelTabModel::Environment environment, QWidget* parent = nullptr);
    ~ModelTab() override;

    ModelTabModel& model() { return *m_model; }
    QLineEdit* keyField() const { return m_field; }
    BrenButton* saveButton() const { return m_save; }
    BrenButton* removeButton() const { return m_remove; }
    BrenButton* testButton() const { return m_test; }
    QLabel* keyLine() const { return m_keyLine; }
    QLabel* note() const { return m_note; }
    QLabel* problem() const { return m_problem; }

    // The note beside Test key: its text and colour, none while idle.
    static std::optional<std::pair<QString, TextColour::Member>> validationNote(
        const ModelTabModel::Validation& validation);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeKeyGroup();
    QWidget* makeModelGroup();
    void render();
    QWidget* nextAfter(const QWidget* focused, bool stored, bool canSave) const;

    std::unique_ptr<ModelTabModel> m_model;
    QLineEdit* m_field = nullptr;
    BrenButton* m_save = nullptr;
    BrenButton* m_remove = nullptr;
    BrenButton* m_test = nullptr;
    StatusDot* m_dot = nullptr;
    QLabel* m_keyLine = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_problem = nullptr;
};

} // namespace quendle
