#include "VocabularyTab.h"

#include "Account/ServiceMode.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/CardDivider.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/FieldFrame.h"
#include "DesignSystem/GroupHeading.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/PillSwitch.h"
#include "Settings/ChoiceRow.h"
#include "Settings/KeptFocus.h"
#include "Settings/SettingRow.h"
#include "Settings/SettingsText.h"
#include "Settings/StyleRow.h"
#include "Settings/VocabularyTabModel.h"
#include "Support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quendle {

namespace {

QLayout* heading(const QString& text, const QString& note)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(2, 0, 2, 0);
    row->addWidget(new GroupHeading(text), 0, Qt::AlignBaseline);
    row->addStretch(1);
    row->addWidget(
        SettingsText::label(note, 12, QFont::Normal, &Palette::tertiary), 0, Qt::AlignBaseline);
    return row;
}

// Discarded once its events are done: a row of it may be the one being clicked.
void discard(QWidget* widget)
{
    widget->hide();
    // Unparenting takes the widget out of its layout at once, so the replacement does not share
    // the column with it until the deletion.
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

VocabularyTab::VocabularyTab(std::unique_ptr<VocabularyTabModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addWidget(makeTermsBlock());
    m_settingsColumn = new QVBoxLayout;
    m_settingsColumn->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_settingsColumn);
    column->addStretch(1);
    connect(m_model.get(), &VocabularyTabModel::textChanged, this, &VocabularyTab::showText);
    connect(m_model.get(), &VocabularyTabModel::polishEnabledChanged, this,
        &VocabularyTab::rebuildSettings);
    // A new choice keeps the rows, so the row that the arrow keys move to keeps the focus.
    connect(m_model.get(), &VocabularyTabModel::polishModelChanged, this, [this] {
        for (const auto& [model, row] : m_modelRows)
            row->setSelected(model == m_model->polishModel());
    });
    connect(m_model.get(), &VocabularyTabModel::textStyleChanged, this, [this] {
        for (const auto& [style, row] : m_styleRows)
            row->setSelected(style == m_model->textStyle());
    });
    showText();
    rebuildSettings();
}

VocabularyTab::~VocabularyTab() = default;

void VocabularyTab::showEvent(QShowEvent* event)
{
    // A spontaneous show comes from the window system, for instance when a minimized window is
    // restored; only a show made by the application reloads the model.
    if (!event->spontaneous())
        m_model->load();
    QWidget::showEvent(event);
}

QWidget* VocabularyTab::makeTermsBlock()
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addLayout(heading(localized("Names and terms"), localized("one per line")));
    m_editor = new QPlainTextEdit;
    m_editor->setFont(DesignFont::monospaced(13));
    m_editor->setAccessibleName(localized("Names and terms"));
    m_editor->setTabChangesFocus(true);
    // Only what the person types is stored: the text shown by loading writes nothing back.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_showingText)
            return;
        m_model->setText(m_editor->toPlainText());
        m_model->save();
    });
    auto* frame = new FieldFrame(m_editor, QMargins(8, 6, 8, 6), 14, [](bool) {
        return FieldFrame::Stroke { Palette::hairline(), 1 };
    });
    frame->setObjectName(QStringLiteral("termsField"));
    frame->setFixedHeight(150);
    column->addWidget(frame);
    auto* note = SettingsText::label(localized("Sent with the audio, so transcription spells them "
                                               "correctly — this helps even with clean-up "
                                               "switched off."),
        12, QFont::Normal, &Palette::secondary, true);
    note->setContentsMargins(2, 0, 2, 0);
    column->addWidget(note);
    return block;
}

void VocabularyTab::showText()
{
    // setPlainText would reset the cursor and the undo history. While the person types, the model
    // holds what the editor has just given it, so its signal ends here.
    if (m_editor->toPlainText() == m_model->text())
        return;
    // The editor emits textChanged inside setPlainText, so the flag has to cover just that call.
    m_showingText = true;
    m_editor->setPlainText(m_model->text());
    m_showingText = false;
}

void VocabularyTab::rebuildSettings()
{
    const KeptFocus focus(*this);
    m_modelRows.clear();
    m_styleRows.clear();
    if (m_settings)
        discard(m_settings);
    m_settings = new QWidget;
    auto* column = new QVBoxLayout(m_settings);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addWidget(makeCleanUpCard());
    if (m_model->polishEnabled())
        column->addWidget(makeStyleBlock());
    m_settingsColumn->addWidget(m_settings);
    m_settings->show();
    focus.restore(*this);
}

QWidget* VocabularyTab::makeCleanUpCard()
{
    auto* card = new Card;
    const QString title = localized("Clean up the transcript before inserting it");
    auto* toggle = new PillSwitch(m_model->polishEnabled(), title);
    toggle->setObjectName(QStringLiteral("polishEnabled"));
    toggle->onChange = [this](bool on) { m_model->setPolishEnabled(on); };
    card->addRow(new SettingRow(title,
        localized("Punctuation, capitalisation and the spelling of terms from the list"), toggle));
    if (m_model->polishEnabled() && ServiceMode::current() == ServiceMode::ownKey) {
        for (const PolishModel model : PolishModel::allCases()) {
            card->addRow(new CardDivider);
            auto* row = new ChoiceRow(model == m_model->polishModel(), model.displayName(),
                model.rawValue(), model.summary(), std::nullopt,
                [this, model] { m_model->setPolishModel(model); });
            row->setObjectName(model.rawValue());
            card->addRow(row);
            m_modelRows.emplace_back(model, row);
        }
    }
    return card;
}

QWidget* VocabularyTab::makeStyleBlock()
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addLayout(
        heading(localized("Text style"), localized("only capitals and punctuation change")));
    auto* card = new Card;
    bool first = true;
    for (const TextStyle style : TextStyle::allCases()) {
        if (!first)
            card->addRow(new CardDivider);
        first = false;
        auto* row = new StyleRow(
            style, style == m_model->textStyle(), [this, style] { m_model->setTextStyle(style); });
        card->addRow(row);
        m_styleRows.emplace_back(style, row);
    }
    column->addWidget(card);
    return block;
}

} // namespace quendle
