#include "HotkeysTab.h"

#include "DesignSystem/BrenButton.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/CardDivider.h"
#include "DesignSystem/CheckRow.h"
#include "DesignSystem/ControlDecoration.h"
#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/InlineWarning.h"
#include "DesignSystem/KeyCap.h"
#include "DesignSystem/NoticeBanner.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/PillSwitch.h"
#include "DesignSystem/ReturnPress.h"
#include "Settings/HotkeyRecorder.h"
#include "Settings/HotkeysTabModel.h"
#include "Settings/KeptFocus.h"
#include "Settings/SettingsText.h"
#include "Support/Localized.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quendle {

namespace {

// The frame of a row's hotkey: key caps, "Not set", or "Press keys…" in a ring of the accent.
class CombinationField final : public QWidget {
public:
    // The state is fixed for the field's life; when a recording starts or ends, rebuild() makes a
    // new field.
    explicit CombinationField(bool isRecording)
        : m_isRecording(isRecording)
    {
        // Wider only when the caps need it (a double tap of "Right Super" and the like).
        setMinimumWidth(150);
        setFixedHeight(26);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ControlDrawing::fillRounded(painter, QRectF(rect()), 9, Palette::control());
        if (m_isRecording)
            ControlDrawing::strokeInside(painter, QRectF(rect()), 9, 2, Palette::accent());
        else
            ControlDrawing::strokeInside(painter, QRectF(rect()), 9, 0.5, Palette::controlBorder());
    }

private:
    bool m_isRecording;
};

// A plain text button in the secondary colour, faded while disabled like every control.
class TextButton final : public QAbstractButton {
public:
    TextButton(const QString& title, std::function<void()> action)
    {
        setText(title);
        setAccessibleName(title);
        setFont(DesignFont::system(13));
        setFocusPolicy(Qt::StrongFocus);
        ControlDecoration::install(*this, 4, 0.35);
        ReturnPress::install(*this);
        connect(this, &QAbstractButton::clicked, this, [action] { action(); });
    }

    QSize sizeHint() const override
    {
        // The cast drops the fraction and the 8 more than makes up for it: a text 37.6 wide gives
        // 37 + 8 = 45, which leaves 7.4 around it.
        return QSize(int(DesignFont::width(text(), font())) + 8, fontMetrics().height() + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Palette::secondary());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

QWidget* captionOf(const QString& lead, const std::optional<QString>& tail)
{
    auto* caption = new QWidget;
    auto* row = new QHBoxLayout(caption);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(SettingsText::label(lead, 13, QFont::Normal, &Palette::ink));
    if (tail)
        row->addWidget(SettingsText::label(*tail, 13, QFont::Normal, &Palette::secondary));
    row->addStretch(1);
    return caption;
}

} // namespace

// A null recorder is replaced by a standard one. The model's initializer dereferences m_recorder,
// so that member must be declared before m_model. The signals are connected before the first
// rebuild() fills the column.
HotkeysTab::HotkeysTab(HotkeyManager& manager, std::function<void()> showPermissions,
    std::unique_ptr<HotkeyRecorder> recorder, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_showPermissions(std::move(showPermissions))
    , m_recorder(recorder ? std::move(recorder) : std::make_unique<HotkeyRecorder>())
    , m_model(std::make_unique<HotkeysTabModel>(m_manager, *m_recorder))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(m_model.get(), &HotkeysTabModel::bindingsChanged, this, &HotkeysTab::rebuild);
    connect(m_model.get(), &HotkeysTabModel::recordingActionChanged, this, &HotkeysTab::rebuild);
    connect(m_model.get(), &HotkeysTabModel::blockingProblemChanged, this, &HotkeysTab::rebuild);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                m_model->stopRecording();
        });
    qApp->installEventFilter(this);
    rebuild();
}

HotkeysTab::~HotkeysTab()
{
    // eventFilter() uses m_model, so the filter is removed first. The model is then destroyed
    // while the recorder it was given still exists.
    qApp->removeEventFilter(this);
    m_model.reset();
}

void HotkeysTab::hideEvent(QHideEvent* event)
{
    // There is no test for spontaneous events, so a hide that comes from the window system ends
    // the recording too.
    m_model->stopRecording();
    QWidget::hideEvent(event);
}

// Any window of the program about to close ends a recording.
bool HotkeysTab::eventFilter(QObject* watched, QEvent* event)
{
    // The filter also sees objects that are not widgets, so the type is tested before the cast.
    // Closing an embedded child widget does not count, and returning false below lets every event
    // go on to its target.
    if (event->type() == QEvent::Close && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->isWindow())
        m_model->stopRecording();
    return false;
}

// The row whose button was clicked may be the one rebuilt, so the old content goes once its
// events are done; the keyboard focus stays with the same control or its nearest neighbour.
void HotkeysTab::rebuild()
{
    const KeptFocus focus(*this);
    if (m_content) {
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    if (const auto problem = m_model->blockingProblem())
        column->addWidget(makeBanner(*problem));
    auto* card = new Card;
    bool first = true;
    for (const HotkeyAction action : HotkeyAction::allCases()) {
        if (!first)
            card->addRow(new CardDivider);
        first = false;
        card->addRow(makeRow(action));
    }
    column->addWidget(card);
    column->addStretch(1);
    m_column->addWidget(m_content);
    m_content->show();
    focus.restore(*this);
}

QWidget* HotkeysTab::makeBanner(const QString& problem)
{
    auto* button
        = new BrenButton(localized("Open Permissions"), BrenButton::Emphasis::normal, [this] {
              if (m_showPermissions)
                  m_showPermissions();
          });
    button->setObjectName(QStringLiteral("openPermissions"));
    return new NoticeBanner(problem, button);
}

QWidget* HotkeysTab::makeRow(HotkeyAction action)
{
    const std::optional<Hotkey> hotkey = m_model->hotkey(action);
    auto* row = new QWidget;
    row->setObjectName(action.rawValue());
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(9);
    column->addLayout(makeLine(action, hotkey));
    if (const auto refusal = m_model->refusal(action))
        column->addWidget(new InlineWarning(*refusal));
    if (hotkey) {
        column->addLayout(makeOptions(action, *hotkey));
        for (const QString& warning : m_model->warnings(action, *hotkey))
            column->addWidget(new InlineWarning(warning));
    }
    return row;
}

QLayout* HotkeysTab::makeLine(HotkeyAction action, const std::optional<Hotkey>& hotkey)
{
    const bool isRecording = m_model->recordingAction() == action;
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(SettingsText::label(action.title(), 13, QFont::Medium, &Palette::ink));
    texts->addWidget(
        SettingsText::label(m_model->detail(action), 12, QFont::Normal, &Palette::secondary, true));
    row->addLayout(texts, 1);
    auto* group = new QHBoxLayout;
    group->setSpacing(6);
    QWidget* combination = makeCombinationField(hotkey, isRecording);
    group->addWidget(combination);
    auto* record = new BrenButton(isRecording ? localized("Stop") : localized("Record"),
        BrenButton::Emphasis::normal, [this, action] { m_model->toggleRecording(action); });
    record->setObjectName(QStringLiteral("record-") + action.rawValue());
    record->setAccessibleName(record->text() + QStringLiteral(" — ") + action.title());
    // Tab reaches the button, never the key caps: the button says the row's current key.
    record->setAccessibleDescription(combination->accessibleName());
    group->addWidget(record);
    auto* clear = new TextButton(localized("Clear"), [this, action] { m_model->clear(action); });
    clear->setObjectName(QStringLiteral("clear-") + action.rawValue());
    clear->setAccessibleName(localized("Clear") + QStringLiteral(" — ") + action.title());
    clear->setEnabled(hotkey.has_value());
    group->addWidget(clear);
    row->addLayout(group);
    return row;
}

QWidget* HotkeysTab::makeCombinationField(const std::optional<Hotkey>& hotkey, bool isRecording)
{
    auto* field = new CombinationField(isRecording);
    field->setObjectName(QStringLiteral("combination"));
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(3);
    row->addStretch(1);
    if (isRecording) {
        row->addWidget(
            SettingsText::label(localized("Press keys…"), 13, QFont::Medium, &Palette::link));
    } else if (hotkey) {
        for (const QString& cap : hotkey->displayCaps())
            row->addWidget(new KeyCap(cap));
    } else {
        row->addWidget(
            SettingsText::label(localized("Not set"), 13, QFont::Normal, &Palette::tertiary));
    }
    row->addStretch(1);
    field->setAccessibleName(isRecording ? localized("Press keys…")
            : hotkey                     ? hotkey->displayCaps().join(u' ')
                                         : localized("Not set"));
    return field;
}

QLayout* HotkeysTab::makeOptions(HotkeyAction action, const Hotkey& hotkey)
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(2, 0, 0, 0);
    column->setSpacing(6);

    const QString swallow = localized("Swallow the key");
    auto* swallowRow = new CheckRow(hotkey.interceptsEvent, swallow,
        captionOf(swallow + QStringLiteral(" — "),
            hotkey.interceptsEvent
                ? localized("other applications will not see it")
                : localized("the keystroke also reaches the active application")));
    swallowRow->setObjectName(QStringLiteral("swallow-") + action.rawValue());
    swallowRow->onChange = [this, action](bool on) { m_model->setInterceptsEvent(action, on); };
    column->addWidget(swallowRow);

    if (!hotkey.keyCode) {
        const QString doubleTap = localized("Double tap starts recording without holding");
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* toggle = new PillSwitch(hotkey.trigger == Hotkey::Trigger::doubleTap, doubleTap);
        toggle->setObjectName(QStringLiteral("doubleTap-") + action.rawValue());
        toggle->onChange = [this, action](bool on) { m_model->setDoubleTap(action, on); };
        line->addWidget(toggle);
        line->addWidget(SettingsText::label(doubleTap, 13, QFont::Normal, &Palette::ink));
        line->addStretch(1);
        column->addLayout(line);
    }

    const QString sides = localized("Left and right differ");
    auto* sidesRow = new CheckRow(hotkey.distinguishesSides, sides, captionOf(sides, std::nullopt));
    sidesRow->setObjectName(QStringLiteral("sides-") + action.rawValue());
    sidesRow->setEnabled(HotkeysTabModel::hasSidedModifier(hotkey));
    sidesRow->onChange = [this, action](bool on) { m_model->setDistinguishesSides(action, on); };
    column->addWidget(sidesRow);
    return column;
}

} // namespace quendle
