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

// Both widgets are created without a parent; adding them to the layout makes the new group their
// owner. The caller must in turn put the group into a layout.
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
    // The makers fill the widget pointers that render uses without a null test, and they read
    // m_model, so they run after its creation and before render.
    column->addWidget(makeKeyGroup());
    column->addWidget(makeModelGroup());
    column->addStretch(1);
    // The four signals have the same type, which lets one loop connect them. Each leads to a full
    // render, so the order in which they arrive does not matter.
    for (auto signal : { &ModelTabModel::draftChanged, &ModelTabModel::hasStoredKeyChanged,
             &ModelTabModel::validationChanged, &ModelTabModel::keyProblemChanged })
        connect(m_model.get(), signal, this, &ModelTab::render);
    // The signals report changes only, so the starting state has to be drawn once by hand.
    render();
}

// The raw widget pointers own nothing: the widgets are children that QWidget deletes after m_model
// is gone.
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
    // Spontaneous show events come from the window system, as when a minimized window is restored.
    // Only a show made by the program reads the keyring again. The task is not awaited: it goes on
    // after this handler returns.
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
    // A press while the check runs does nothing; the button keeps the keyboard meanwhile, which
    // a disabled one would hand to its neighbour, "Remove".
    m_test = new BrenButton(localized("Test key"), BrenButton::Emphasis::normal, [this] {
        if (m_model->validation().kind != ModelTabModel::Validation::Kind::checking)
            m_model->validate();
    });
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
        // Dividers go between rows only: three models would give three rows and two dividers, none
        // above the first.
        if (!first)
            card->addRow(new CardDivider);
        first = false;
        // The callback holds its own copy of the model, since the loop variable is gone when the
        // row is clicked.
        auto* row = new ChoiceRow(model == m_model->selectedModel(), model.displayName(),
            model.rawValue(), model.summary(), model.pricePerHourText(),
            [this, model] { m_model->setSelectedModel(model); });
        row->setObjectName(model.rawValue());
        card->addRow(row);
    }
    return group(localized("Transcription model"), card);
}

// A key button that turns off while it has the keyboard hands it on to what the user does
// next: Test key after a save, the field after a removal. It never falls onto Remove by itself.
QWidget* ModelTab::nextAfter(const QWidget* focused, bool stored, bool canSave) const
{
    if (focused == m_save && !canSave)
        return stored ? static_cast<QWidget*>(m_test) : m_field;
    if ((focused == m_remove || focused == m_test) && !stored)
        return m_field;
    return nullptr;
}

// The field is the draft's view: a save that empties the draft empties the field. The buttons
// that turn on do so before the keyboard moves, those that turn off after, so that it never
// passes through a control on its way.
void ModelTab::render()
{
    const KeptFocus focus(*this);
    if (m_field->text() != m_model->draft())
        m_field->setText(m_model->draft());
    const bool stored = m_model->hasStoredKey();
    const bool canSave = m_model->canSave();
    QWidget* next = nextAfter(window()->focusWidget(), stored, canSave);
    const std::pair<BrenButton*, bool> buttons[]
        = { { m_save, canSave }, { m_remove, stored }, { m_test, stored } };
    for (const auto& [button, enabled] : buttons)
        if (enabled)
            button->setEnabled(true);
    if (next)
        next->setFocus(Qt::OtherFocusReason);
    for (const auto& [button, enabled] : buttons)
        if (!enabled)
            button->setEnabled(false);
    m_dot->setColour(stored ? &Palette::success : &Palette::tertiary);
    m_keyLine->setText(
        stored ? localized("The key is stored in the keyring") : localized("No key stored yet"));
    const auto note = validationNote(m_model->validation());
    m_note->setVisible(note.has_value());
    if (note) {
        m_note->setText(note->first);
        SettingsText::recolour(*m_note, note->second);
    }
    // A screen reader hears a refused key with the field that holds keys.
    const QString refusal = m_model->validation().kind == ModelTabModel::Validation::Kind::failed
        ? m_model->validation().text
        : QString();
    if (m_field->accessibleDescription() != refusal)
        m_field->setAccessibleDescription(refusal);
    m_problem->setVisible(m_model->keyProblem().has_value());
    m_problem->setText(m_model->keyProblem().value_or(QString()));
    if (!next)
        focus.restore(*this);
}

} // namespace quendle
