#include "ModelTab.h"

#include "DesignSystem/BrenButton.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/CardDivider.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/FieldFrame.h"
#include "DesignSystem/GroupHeading.h"
#include "DesignSystem/Palette.h"
#include "Settings/ChoiceRow.h"
#include "Settings/KeptFocus.h"
#include "Settings/SettingsText.h"
#include "Settings/StatusDot.h"
#include "Support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quendle {

namespace {

QWidget* group(const QString& heading, QWidget* card)
{
    auto* group = new QWidget;
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new GroupHeading(heading));
    column->addWidget(card);
    return group;
}

} // namespace

ModelTab::ModelTab(QWidget* parent)
    : ModelTab(ModelTabModel::Environment {}, parent)
{
}

ModelTab::ModelTab(ModelTabModel::Environment environment, QWidget* parent)
    : QWidget(parent)
    , m_model(std::make_unique<ModelTabModel>(std::move(environment)))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addWidget(makeKeyGroup());
    column->addWidget(makeModelGroup());
    column->addStretch(1);
    for (auto signal : { &ModelTabModel::draftChanged, &ModelTabModel::hasStoredKeyChanged,
             &ModelTabModel::validationChanged, &ModelTabModel::keyProblemChanged })
        connect(m_model.get(), signal, this, &ModelTab::render);
    render();
}

ModelTab::~ModelTab() = default;

std::optional<std::pair<QString, TextColour::Member>> ModelTab::validationNote(
    const ModelTabModel::Validation& validation)
{
    using Kind = ModelTabModel::Validation::Kind;
    switch (validation.kind) {
    case Kind::idle:
        return std::nullopt;
    case Kind::checking:
        return std::pair(localized("Checking…"), &Palette::secondary);
    case Kind::ok:
        return std::pair(localized("The key works."), &Palette::success);
    case Kind::failed:
        return std::pair(validation.text, &Palette::recording);
    }
    return std::nullopt;
}

void ModelTab::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        m_model->load();
    QWidget::showEvent(event);
}

QWidget* ModelTab::makeKeyGroup()
{
    auto* card = new Card;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto* keyRow = new QHBoxLayout;
    keyRow->setSpacing(8);
    m_field = new QLineEdit;
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setPlaceholderText(localized("sk-…"));
    m_field->setAccessibleName(localized("API key"));
    m_field->setFont(DesignFont::monospaced(13));
    connect(m_field, &QLineEdit::textEdited, this,
        [this](const QString& text) { m_model->setDraft(text); });
    auto* frame = new FieldFrame(m_field, QMargins(9, 0, 9, 0), 9, [](bool) {
        return FieldFrame::Stroke { Palette::controlBorder(), 0.5 };
    });
    frame->setFixedHeight(26);
    keyRow->addWidget(frame, 1);
    m_save = new BrenButton(
        localized("Save"), BrenButton::Emphasis::filled, [this] { m_model->save(); });
    keyRow->addWidget(m_save);
    m_remove = new BrenButton(
        localized("Remove"), BrenButton::Emphasis::normal, [this] { m_model->remove(); });
    keyRow->addWidget(m_remove);
    column->addLayout(keyRow);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(12);
    auto* keyLine = new QHBoxLayout;
    keyLine->setSpacing(7);
    m_dot = new StatusDot(&Palette::tertiary);
    keyLine->addWidget(m_dot);
    m_keyLine = SettingsText::label(QString(), 12, QFont::Normal, &Palette::secondary);
    keyLine->addWidget(m_keyLine);
    statusRow->addLayout(keyLine);
    statusRow->addStretch(1);
    m_note = SettingsText::label(QString(), 12, QFont::Normal, &Palette::secondary);
    m_note->setWordWrap(true);
    statusRow->addWidget(m_note, 0);
    m_test = new BrenButton(
        localized("Test key"), BrenButton::Emphasis::normal, [this] { m_model->validate(); });
    statusRow->addWidget(m_test);
    column->addLayout(statusRow);

    m_problem = SettingsText::label(QString(), 12, QFont::Normal, &Palette::recording, true);
    column->addWidget(m_problem);
    card->addRow(content);
    return group(localized("API key"), card);
}

QWidget* ModelTab::makeModelGroup()
{
    auto* card = new Card;
    bool first = true;
    for (const TranscriptionModel model : TranscriptionModel::allCases()) {
        if (!first)
            card->addRow(new CardDivider);
        first = false;
        auto* row = new ChoiceRow(model == m_model->selectedModel(), model.displayName(),
            model.rawValue(), model.summary(), model.pricePerHourText(),
            [this, model] { m_model->setSelectedModel(model); });
        row->setObjectName(model.rawValue());
        card->addRow(row);
    }
    return group(localized("Transcription model"), card);
}

// The field is the draft's view: a save that empties the draft empties the field. A button
// that turns off while it has the focus hands it to its nearest neighbour.
void ModelTab::render()
{
    const KeptFocus focus(*this);
    if (m_field->text() != m_model->draft())
        m_field->setText(m_model->draft());
    const bool stored = m_model->hasStoredKey();
    m_save->setEnabled(m_model->canSave());
    m_remove->setEnabled(stored);
    m_test->setEnabled(
        stored && m_model->validation().kind != ModelTabModel::Validation::Kind::checking);
    m_dot->setColour(stored ? &Palette::success : &Palette::tertiary);
    m_keyLine->setText(
        stored ? localized("The key is stored in the keyring") : localized("No key stored yet"));
    const auto note = validationNote(m_model->validation());
    m_note->setVisible(note.has_value());
    if (note) {
        m_note->setText(note->first);
        SettingsText::recolour(*m_note, note->second);
    }
    m_problem->setVisible(m_model->keyProblem().has_value());
    m_problem->setText(m_model->keyProblem().value_or(QString()));
    focus.restore(*this);
}

} // namespace quendle
