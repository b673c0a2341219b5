#include "Onboarding/StepRow.h"

#include "DesignSystem/BrenButton.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/FieldFrame.h"
#include "DesignSystem/LinkButton.h"
#include "DesignSystem/Palette.h"
#include "Onboarding/LabelStyle.h"
#include "Onboarding/StepMarker.h"
#include "Platform/Appearance/ColorScheme.h"
#include "Preferences/Preferences.h"
#include "Support/Localized.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quendle {

namespace {

// Lines up with the title: the marker's width and the gap after it.
constexpr int textIndent = 36;

} // namespace

// The recording colour is returned after the switch, so each path yields a colour.
QColor StepRow::colour(StepRowState::Colour colour)
{
    switch (colour) {
    case StepRowState::Colour::tertiary:
        return Palette::tertiary();
    case StepRowState::Colour::secondary:
        return Palette::secondary();
    case StepRowState::Colour::recording:
        break;
    }
    return Palette::recording();
}

StepRow::StepRow(OnboardingModel& model, OnboardingStep step, int number, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_step(step)
    , m_number(number)
{
    setObjectName(step.rawValue());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);

    auto* main = new QHBoxLayout;
    main->setSpacing(12);
    auto* marker = new StepMarker(number);
    m_marker = marker;
    main->addWidget(marker, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(step.title());
    m_detail = new QLabel;
    LabelStyle::wrap(*m_detail);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    main->addLayout(texts, 1);
    m_status = new QLabel;
    main->addWidget(m_status, 0, Qt::AlignVCenter);
    m_button = new BrenButton(QString(), BrenButton::Emphasis::normal, [this] {
        m_model.grant(m_step);
        // The button goes as the key entry opens in its place: the entry takes the keyboard.
        if (m_keyEntry && !m_keyEntry->isHidden())
            m_keyField->setFocus(Qt::OtherFocusReason);
    });
    main->addWidget(m_button, 0, Qt::AlignVCenter);
    column->addLayout(main);

    m_note = new QLabel;
    LabelStyle::wrap(*m_note);
    m_note->setContentsMargins(textIndent, 0, 0, 0);
    column->addWidget(m_note);
    if (step == OnboardingStep::key)
        column->addWidget(makeKeyEntry());

    for (auto signal : { &OnboardingModel::doneChanged, &OnboardingModel::waitingOnChanged,
             &OnboardingModel::typedKeyChanged, &OnboardingModel::keyCheckChanged,
             &OnboardingModel::keyRowOpenChanged, &OnboardingModel::accountChanged })
        connect(&m_model, signal, this, &StepRow::render);
    ColorScheme::observeChanges(this, [this] { render(); });
    render();
}

QWidget* StepRow::makeKeyEntry()
{
    m_keyEntry = new QWidget;
    auto* column = new QVBoxLayout(m_keyEntry);
    column->setContentsMargins(textIndent, 0, 0, 0);
    column->setSpacing(8);

    m_keyField = new QLineEdit;
    m_keyField->setEchoMode(QLineEdit::Password);
    m_keyField->setPlaceholderText(StepRowState::keyPrefix() + QStringLiteral("…"));
    m_keyField->setFont(DesignFont::monospaced(13));
    m_keyField->setAccessibleName(localized("OpenAI key"));
    m_keyFrame = new FieldFrame(m_keyField, QMargins(10, 0, 10, 0), 9, [this](bool) {
        if (state().isKeyRejected)
            return FieldFrame::Stroke { Palette::recording(), 2 };
        return FieldFrame::Stroke { Palette::controlBorder(), 0.5 };
    });
    m_keyFrame->setFixedHeight(30);
    m_check = new BrenButton(localized("Check and save"), BrenButton::Emphasis::filled,
        [this] { m_model.checkAndSaveKey(); });
    auto* entry = new QHBoxLayout;
    entry->setSpacing(8);
    entry->addWidget(m_keyFrame, 1);
    entry->addWidget(m_check, 0, Qt::AlignVCenter);
    column->addLayout(entry);

    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    m_message = new QLabel;
    LabelStyle::wrap(*m_message);
    m_whereToGetAKey = new LinkButton(localized("Where to get a key ↗"), &Palette::link, 12, [] {
        QDesktopServices::openUrl(
            Preferences::openAIPlatformHost().resolved(QUrl(QStringLiteral("/api-keys"))));
    });
    // No alignment on the wrapping line, so that its height follows its width.
    line->addWidget(m_message, 1);
    line->addWidget(m_whereToGetAKey, 0, Qt::AlignTop);
    column->addLayout(line);

    connect(m_keyField, &QLineEdit::textEdited, &m_model, &OnboardingModel::setTypedKey);
    // Return checks even while the button is dimmed; the model ignores what it cannot check.
    connect(m_keyField, &QLineEdit::returnPressed, &m_model, &OnboardingModel::checkAndSaveKey);
    return m_keyEntry;
}

void StepRow::render()
{
    // One snapshot serves the whole pass, so the parts of the row agree with each other.
    const StepRowState row = state();
    static_cast<StepMarker*>(m_marker)->display(row.isDone, row.isActive);
    LabelStyle::apply(*m_title, 13, QFont::Medium, Palette::ink());
    m_detail->setText(m_step.detail(m_model.session()));
    // A hidden label takes no room in the layout, so a step without an explanation leaves no blank
    // line.
    m_detail->setVisible(!m_detail->text().isEmpty());
    LabelStyle::apply(*m_detail, 12, QFont::Normal, Palette::secondary());

    using Trailing = StepRowState::Trailing;
    // The status and the waiting text share one label and differ in colour; the other two kinds of
    // trailing control hide it.
    const bool labelled = row.trailing == Trailing::status || row.trailing == Trailing::waiting;
    m_status->setVisible(labelled);
    m_status->setText(row.trailingText);
    LabelStyle::apply(*m_status, 12, QFont::Medium,
        row.trailing == Trailing::status ? Palette::success() : Palette::secondary());
    m_button->setVisible(row.trailing == Trailing::button);
    m_button->setText(row.trailingText);
    // Several rows can carry the same button title, so the accessible name adds the step's title
    // to tell them apart.
    m_button->setAccessibleName(row.trailingText + u' ' + m_step.title());
    m_button->setEmphasis(
        row.filledButton ? BrenButton::Emphasis::filled : BrenButton::Emphasis::normal);
    // A new title can need another width; this makes the layout ask for the size again.
    m_button->updateGeometry();

    m_note->setVisible(row.note.has_value());
    m_note->setText(row.note.value_or(QString()));
    LabelStyle::apply(*m_note, 12, QFont::Normal, Palette::warningInk());

    if (m_keyEntry) {
        m_keyEntry->setVisible(row.isKeyRowOpen);
        // Typing can lead back here through typedKeyChanged. Calling setText() with equal text
        // would still move the caret to the end, which would disturb an edit in the middle of the
        // key.
        if (m_keyField->text() != m_model.typedKey())
            m_keyField->setText(m_model.typedKey());
        m_check->setText(row.checkTitle);
        m_check->setEnabled(row.checkEnabled);
        m_check->updateGeometry();
        m_message->setText(row.message);
        LabelStyle::apply(*m_message, 12, QFont::Normal, colour(row.messageColour));
        m_keyFrame->update();
    }
    update();
}

void StepRow::paintEvent(QPaintEvent*)
{
    if (!state().isActive)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor highlight = Palette::accent();
    highlight.setAlphaF(0.07);
    // The highlight keeps to the card's rounded corners.
    QPainterPath shape;
    // The card's rectangle is moved into the row's coordinates: a row at (0, 60) in a card of 400
    // by 180 fills a shape that starts at (0, -60). Painting is clipped to the row, so the
    // rounding shows only where the row reaches a corner of the card.
    if (const QWidget* card = parentWidget())
        shape.addRoundedRect(QRectF(card->rect().translated(-pos())), 14, 14);
    else
        shape.addRect(QRectF(rect()));
    painter.fillPath(shape, highlight);
}

} // namespace quendle
