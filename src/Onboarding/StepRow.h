#pragma once

#include "Onboarding/OnboardingModel.h"
#include "Onboarding/StepRowState.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace quendle {

class BrenButton;
class FieldFrame;
class LinkButton;

// One numbered row of the checklist: a marker, the step's title and explanation and one
// trailing control; the key step also opens an entry for an OpenAI key. Keeps no state of its
// own: it shows and drives the window's onboarding model.
class StepRow : public QWidget {
    Q_OBJECT
public:
    StepRow(OnboardingModel& model, OnboardingStep step, int number, QWidget* parent = nullptr);

    OnboardingStep step() const { return m_step; }
    StepRowState state() const { return StepRowState::of(m_model, m_step); }

    QLabel* statusLabel() const { return m_status; }
    BrenButton* button() const { return m_button; }
    QLabel* noteLabel() const { return m_note; }
    QWidget* keyEntry() const { return m_keyEntry; }
    QLineEdit* keyField() const { return m_keyField; }
    FieldFrame* keyFrame() const { return m_keyFrame; }
    BrenButton* checkButton() const { return m_check; }
    QLabel* messageLabel() const { return m_message; }

    static QColor colour(StepRowState::Colour colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeKeyEntry();
    void render();

    OnboardingModel& m_model;
    OnboardingStep m_step;
    int m_number;
    QWidget* m_marker = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
    QLabel* m_status = nullptr;
    BrenButton* m_button = nullptr;
    QLabel* m_note = nullptr;
    QWidget* m_keyEntry = nullptr;
    QLineEdit* m_keyField = nullptr;
    FieldFrame* m_keyFrame = nullptr;
    BrenButton* m_check = nullptr;
    QLabel* m_message = nullptr;
    LinkButton* m_whereToGetAKey = nullptr;
};

} // namespace quendle
