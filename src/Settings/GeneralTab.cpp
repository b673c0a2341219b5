#include "GeneralTab.h"

#include "DesignSystem/BrenSlider.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/CardDivider.h"
#include "DesignSystem/GroupHeading.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/PillSwitch.h"
#include "Hotkeys/HotkeyManager.h"
#include "Settings/GeneralTabModel.h"
#include "Settings/PositionChoice.h"
#include "Settings/SettingRow.h"
#include "Settings/SettingsText.h"
#include "Settings/SpeechLanguagesSection.h"
#include "Support/Localized.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quendle {

GeneralTab::GeneralTab(
    HotkeyManager* manager, std::shared_ptr<LoginItem> loginItem, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_model(std::make_unique<GeneralTabModel>(std::move(loginItem)))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    m_languages = new SpeechLanguagesSection(*m_model);
    column->addWidget(m_languages);
    column->addWidget(makeIndicatorGroup());
    column->addWidget(makeSettingsCard());
    column->addStretch(1);
    // Comes last: the slots use the tiles, switches, slider and labels that the make functions
    // above have stored in the fields by now.
    connectModel();
}

// Defined here, where GeneralTabModel is a complete type: the header only declares it, and
// unique_ptr needs the full class to delete it.
GeneralTab::~GeneralTab() = default;

QString GeneralTab::formattedWindow(double seconds)
{
    // 0.3 gives "0.30 s" with an English locale and "0,30 s" with a German one; the unit is the
    // same in both.
    return QLocale().toString(seconds, 'f', 2) + QStringLiteral(" s");
}

// Each appearance reads every value again, writes it back and reloads the hotkeys once.
void GeneralTab::showEvent(QShowEvent* event)
{
    // A spontaneous show event comes from the window system, as when a minimized window returns,
    // and reloads nothing.
    if (!event->spontaneous()) {
        HotkeyManager* manager = m_manager;
        // Set before load(), because load() assigns the double-tap window and thereby calls this
        // hook, which is the one reload per appearance. With a null manager the hook does nothing.
        // It stays set, so later moves of the slider reload the hotkeys as well.
        m_model->onHotkeySettingChanged = [manager] {
            if (manager)
                manager->reload();
        };
        m_model->load();
    }
    QWidget::showEvent(event);
}

QWidget* GeneralTab::makeIndicatorGroup()
{
    auto* group = new QWidget;
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new GroupHeading(localized("Indicator")));
    auto* card = new Card;
    auto* tiles = new QWidget;
    auto* row = new QHBoxLayout(tiles);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    for (const HUDPosition position : HUDPosition::allCases()) {
        // A click does not mark the tile here. It assigns the position in the model, whose
        // hudPositionChanged then sets every tile anew and clears the old one in the same pass.
        auto* tile = new PositionChoice(position, position == m_model->hudPosition(),
            [this, position] { m_model->setHudPosition(position); });
        row->addWidget(tile, 1, Qt::AlignTop);
        m_positions.push_back(tile);
    }
    card->addRow(tiles);
    column->addWidget(card);
    return group;
}

QWidget* GeneralTab::makeSettingsCard()
{
    auto* card = new Card;
    const QString soundTitle = localized("Play a sound when recording starts and stops");
    m_sounds = new PillSwitch(m_model->playsSounds(), soundTitle);
    m_sounds->onChange = [this](bool on) { m_model->setPlaysSounds(on); };
    card->addRow(new SettingRow(soundTitle,
        localized("A short click, so you do not have to look at the indicator"), m_sounds));
    card->addRow(new CardDivider);
    card->addRow(makeDoubleTapBlock());
    card->addRow(new CardDivider);
    card->addRow(makeLoginBlock());
    return card;
}

QWidget* GeneralTab::makeDoubleTapBlock()
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        SettingsText::label(localized("Double-tap speed"), 13, QFont::Normal, &Palette::ink));
    texts->addWidget(SettingsText::label(localized("The longest gap allowed between the two taps"),
        12, QFont::Normal, &Palette::secondary, true));
    top->addLayout(texts, 1);
    m_windowValue = SettingsText::monospaced(
        formattedWindow(m_model->doubleTapWindow()), 13, QFont::Medium, &Palette::ink);
    top->addWidget(m_windowValue, 0, Qt::AlignTop);
    column->addLayout(top);
    m_slider
        = new BrenSlider(m_model->doubleTapWindow(), 0.15, 0.80, localized("Double-tap speed"));
    m_slider->onChange = [this](double value) { m_model->setDoubleTapWindow(value); };
    column->addWidget(m_slider);
    auto* scale = new QHBoxLayout;
    scale->addWidget(SettingsText::monospaced(
        QStringLiteral("0.15 s · quicker"), 11.5, QFont::Normal, &Palette::tertiary));
    scale->addStretch(1);
    scale->addWidget(SettingsText::monospaced(
        QStringLiteral("slower · 0.80 s"), 11.5, QFont::Normal, &Palette::tertiary));
    column->addLayout(scale);
    return block;
}

QWidget* GeneralTab::makeLoginBlock()
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    const QString title = localized("Open Quendle at login");
    row->addWidget(SettingsText::label(title, 13, QFont::Normal, &Palette::ink));
    row->addStretch(1);
    m_login = new PillSwitch(m_model->launchesAtLogin(), title);
    // The switch shows what the desktop reports after the attempt, not the click.
    m_login->onChange = [this](bool on) {
        m_model->setLaunchAtLogin(on);
        m_login->setOn(m_model->launchesAtLogin());
    };
    row->addWidget(m_login);
    column->addLayout(row);
    m_loginError = SettingsText::label(QString(), 12, QFont::Normal, &Palette::warningInk, true);
    m_loginError->hide();
    column->addWidget(m_loginError);
    return block;
}

void GeneralTab::connectModel()
{
    GeneralTabModel* model = m_model.get();
    connect(model, &GeneralTabModel::hudPositionChanged, this, [this, model] {
        for (PositionChoice* tile : m_positions)
            tile->setSelected(tile->position() == model->hudPosition());
    });
    connect(model, &GeneralTabModel::playsSoundsChanged, this,
        [this, model] { m_sounds->setOn(model->playsSounds()); });
    connect(model, &GeneralTabModel::doubleTapWindowChanged, this, [this, model] {
        m_slider->setValue(model->doubleTapWindow());
        m_windowValue->setText(formattedWindow(model->doubleTapWindow()));
    });
    connect(model, &GeneralTabModel::launchesAtLoginChanged, this,
        [this, model] { m_login->setOn(model->launchesAtLogin()); });
    connect(model, &GeneralTabModel::launchAtLoginErrorChanged, this, [this, model] {
        // No error gives an empty text and a hidden label, so an old reason goes away once a later
        // attempt succeeds.
        m_loginError->setText(model->launchAtLoginError().value_or(QString()));
        m_loginError->setVisible(model->launchAtLoginError().has_value());
    });
}

} // namespace quendle
