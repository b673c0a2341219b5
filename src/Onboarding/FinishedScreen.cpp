#include "Onboarding/FinishedScreen.h"

#include "DesignSystem/BrenButton.h"
#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/KeyCap.h"
#include "DesignSystem/Palette.h"
#include "Hotkeys/HotkeyManager.h"
#include "Onboarding/IndicatorPreview.h"
#include "Onboarding/LabelStyle.h"
#include "Onboarding/OnboardingModel.h"
#include "Onboarding/TryItField.h"
#include "Platform/Appearance/ColorScheme.h"
#include "Support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quendle {

namespace {

// The miniature desktop behind the try-it field.
class DesktopPanel final : public QWidget {
public:
    DesktopPanel() { setFixedHeight(178); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ControlDrawing::fillRounded(painter, QRectF(rect()), 14, Palette::desktop());
    }
};

// The label has no parent yet; the caller must add it to a widget's layout, which then gives it an
// owner.
QLabel* centredWrapping()
{
    auto* label = new QLabel;
    LabelStyle::wrap(*label);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

// The model is read again at every render(), so it must outlive the screen.
FinishedScreen::FinishedScreen(OnboardingModel& model, std::function<void()> openHotkeySettings,
    std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 12, 32, 32);
    column->setSpacing(22);
    column->addWidget(makeTryItPanel());
    column->addWidget(makeTexts(std::move(openHotkeySettings)), 0, Qt::AlignHCenter);
    m_close = new BrenButton(localized("Close"), BrenButton::Emphasis::normal, std::move(close));
    column->addWidget(m_close, 0, Qt::AlignHCenter);

    // Both signals are needed: the bindings decide which caps are shown, the style decides between
    // the words for pressing and for holding.
    connect(
        &m_model.hotkeys().store(), &HotkeyStore::bindingsChanged, this, &FinishedScreen::render);
    connect(&m_model, &OnboardingModel::styleChanged, this, &FinishedScreen::render);
    ColorScheme::observeChanges(this, [this] { render(); });
    // Comes last because render() touches the labels, the caps row and both blocks, which the two
    // make functions create.
    render();
}

QWidget* FinishedScreen::makeTryItPanel()
{
    auto* panel = new DesktopPanel;
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(26, 0, 26, 0);
    // 18 points between the capsule and the field; the preview keeps room for its shadow.
    stack->setSpacing(18 - 12);
    // Equal stretches above and below keep the preview and the field in the middle of the panel's
    // height.
    stack->addStretch(1);
    stack->addWidget(new IndicatorPreview, 0, Qt::AlignHCenter);
    m_tryIt = new TryItField;
    stack->addWidget(m_tryIt);
    stack->addStretch(1);
    return panel;
}

QWidget* FinishedScreen::makeTexts(std::function<void()> openHotkeySettings)
{
    auto* block = new QWidget;
    // A fixed width, so that the lines wrap where the window measured them.
    block->setFixedWidth(400);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_ready = new QLabel(localized("Ready"));
    column->addWidget(m_ready, 0, Qt::AlignHCenter);

    // The instruction, caps and explanation share one container, so render() can show or hide them
    // together.
    m_hotkeyPart = new QWidget;
    auto* hotkeyLines = new QVBoxLayout(m_hotkeyPart);
    hotkeyLines->setContentsMargins(0, 0, 0, 0);
    hotkeyLines->setSpacing(6);
    m_instruction = new QLabel;
    hotkeyLines->addWidget(m_instruction, 0, Qt::AlignHCenter);
    m_caps = new QHBoxLayout;
    m_caps->setSpacing(3);
    hotkeyLines->addLayout(m_caps);
    m_explanation = centredWrapping();
    hotkeyLines->addWidget(m_explanation);
    column->addWidget(m_hotkeyPart);

    // The counterpart of the hotkey block, shown in its place while no hotkey is bound. Its text
    // does not depend on the style, so it is set once here.
    m_choosePart = new QWidget;
    auto* chooseLines = new QVBoxLayout(m_choosePart);
    chooseLines->setContentsMargins(0, 0, 0, 0);
    chooseLines->setSpacing(10);
    m_oneThingLeft = centredWrapping();
    m_oneThingLeft->setText(localized("One thing left: choose which keys start a dictation."));
    chooseLines->addWidget(m_oneThingLeft);
    m_choose = new BrenButton(localized("Choose a combination"), BrenButton::Emphasis::filled,
        std::move(openHotkeySettings));
    chooseLines->addWidget(m_choose, 0, Qt::AlignHCenter);
    column->addWidget(m_choosePart);

    column->addSpacing(4);
    m_menuBarNote = centredWrapping();
    m_menuBarNote->setText(localized("Quendle lives in the system tray. Settings are there too."));
    column->addWidget(m_menuBarNote);
    return block;
}

QStringList FinishedScreen::shownCaps() const
{
    QStringList caps;
    // The row also holds a stretch at each end. Those items have no widget, the cast yields null
    // for them, and they are skipped.
    for (int index = 0; index < m_caps->count(); ++index) {
        if (auto* cap = qobject_cast<KeyCap*>(m_caps->itemAt(index)->widget()))
            caps.append(cap->text());
    }
    return caps;
}

void FinishedScreen::render()
{
    LabelStyle::apply(*m_ready, 22, QFont::DemiBold, Palette::ink());
    const std::optional<Hotkey> hotkey = m_model.dictationHotkey();
    const bool toggle = m_model.style() == DictationStyle::toggle;
    m_hotkeyPart->setVisible(hotkey.has_value());
    m_choosePart->setVisible(!hotkey);
    m_instruction->setText(
        toggle ? localized("Try it right here: press") : localized("Try it right here: hold"));
    m_explanation->setText(toggle
            ? localized("and talk. Press again, and the text lands in the field above — the same "
                        "way it will in any other application.")
            : localized("and talk. Let go, and the text lands in the field above — the same way "
                        "it will in any other application."));
    while (QLayoutItem* item = m_caps->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_caps->addStretch(1);
    if (hotkey) {
        for (const QString& cap : hotkey->displayCaps()) {
            auto* made = new KeyCap(cap);
            m_caps->addWidget(made);
            // Read where the sentence has it: between "…hold" and "and talk…".
            made->stackUnder(m_explanation);
        }
    }
    m_caps->addStretch(1);
    for (QLabel* line : { m_instruction, m_explanation, m_oneThingLeft })
        LabelStyle::apply(*line, 13, QFont::Normal, Palette::secondary());
    LabelStyle::apply(*m_menuBarNote, 12, QFont::Normal, Palette::tertiary());
}

} // namespace quendle
