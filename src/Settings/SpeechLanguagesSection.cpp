#include "SpeechLanguagesSection.h"

#include "DesignSystem/Card.h"
#include "DesignSystem/CardDivider.h"
#include "DesignSystem/CheckMark.h"
#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/DesignFont.h"
#include "DesignSystem/FieldFrame.h"
#include "DesignSystem/GroupHeading.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/PillSwitch.h"
#include "Settings/GeneralTabModel.h"
#include "Settings/KeptFocus.h"
#include "Settings/SelectableRow.h"
#include "Settings/SettingRow.h"
#include "Settings/SettingsText.h"
#include "Support/Localized.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace quendle {

namespace {

QString caption(bool automatic)
{
    return automatic
        ? localized("Understands more than 50 languages and switches by itself, even mid-sentence.")
        : localized("Pick one or two languages — it is more accurate with names and terms. You "
                    "can still mix them in one sentence.");
}

// One language of the grid: a check mark, its name and, when it differs, its own name.
class LanguageTile final : public SelectableRow {
public:
    LanguageTile(const QString& code, bool isOn, std::function<void()> action)
        : SelectableRow(SpokenLanguages::name(code, QLocale()), isOn, std::move(action))
    {
        setObjectName(code);
        setFixedHeight(30);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(9, 0, 9, 0);
        row->setSpacing(7);
        add(*row, new CheckMark(isOn));
        auto* name = SettingsText::label(text(), 13, QFont::Normal, &Palette::ink);
        name->setMinimumWidth(10);
        add(*row, name, 1);
        if (const auto native = SpokenLanguages::nativeName(code, QLocale()))
            add(*row, SettingsText::label(*native, 11.5, QFont::Normal, &Palette::secondary));
    }

protected:
    // Up and Down go to the tile above or below, as in any grid; Left and Right along the row.
    void keyPressEvent(QKeyEvent* event) override
    {
        const int rows = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
        auto* grid
            = parentWidget() ? qobject_cast<QGridLayout*>(parentWidget()->layout()) : nullptr;
        if (rows == 0 || !grid || event->modifiers() != Qt::NoModifier) {
            SelectableRow::keyPressEvent(event);
            return;
        }
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(this), &row, &column, &rowSpan, &columnSpan);
        if (QLayoutItem* next = grid->itemAtPosition(row + rows, column); next && next->widget())
            next->widget()->setFocus(Qt::TabFocusReason);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = isSelected() ? Palette::accent() : Palette::selection();
        if (isSelected())
            fill.setAlphaF(fill.alphaF() * 0.09);
        ControlDrawing::fillRounded(painter, QRectF(rect()), 9, fill);
        if (isSelected()) {
            QColor border = Palette::accent();
            border.setAlphaF(border.alphaF() * 0.45);
            ControlDrawing::strokeInside(painter, QRectF(rect()), 9, 1, border);
        }
        ControlDrawing::focusRing(painter, *this, QRectF(rect()), 9);
    }
};

// The search field's row: the magnifying glass drawn in front of the editor. A glyph is no
// control and says nothing the field's name does not, so it is drawn rather than shown as a
// label that assistive technology would read out.
class SearchRow final : public QWidget {
public:
    explicit SearchRow(QWidget* editor)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(glyphWidth() + 6, 0, 0, 0);
        row->addWidget(editor, 1);
        setFocusProxy(editor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(glyphFont());
        painter.setPen(Palette::secondary());
        painter.drawText(QRect(0, 0, glyphWidth(), height()), Qt::AlignCenter, glyph());
    }

private:
    static QString glyph() { return QStringLiteral("\u2315"); }
    static QFont glyphFont() { return DesignFont::system(11, QFont::Medium); }
    static int glyphWidth() { return int(std::ceil(DesignFont::width(glyph(), glyphFont()))); }
};

} // namespace

SpeechLanguagesSection::SpeechLanguagesSection(GeneralTabModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(16);
    heading->addWidget(new GroupHeading(localized("Speech languages")), 0, Qt::AlignBaseline);
    heading->addStretch(1);
    m_summary = SettingsText::label(QString(), 12, QFont::Normal, &Palette::secondary);
    heading->addWidget(m_summary, 0, Qt::AlignBaseline);
    column->addLayout(heading);

    auto* card = new Card;
    const QString title = localized("Detect language automatically");
    m_switch = new PillSwitch(m_model.spokenLanguages().automatic, title);
    m_switch->onChange = [this](bool on) {
        SpokenLanguages languages = m_model.spokenLanguages();
        languages.automatic = on;
        m_model.setSpokenLanguages(languages);
    };
    m_switchRow = new SettingRow(title, caption(m_model.spokenLanguages().automatic), m_switch);
    card->addRow(m_switchRow);
    card->addRow(new CardDivider);
    card->addRow(makePicker());
    column->addWidget(card);

    connect(
        &m_model, &GeneralTabModel::spokenLanguagesChanged, this, &SpeechLanguagesSection::refresh);
    m_order.appear(m_model.spokenLanguages());
    rebuildGrid();
    refresh();
}

std::vector<QWidget*> SpeechLanguagesSection::tiles() const
{
    std::vector<QWidget*> tiles;
    // The tiles are held as QPointers, so one deleted elsewhere reads as null and is left out.
    for (const auto& tile : m_tiles) {
        if (tile)
            tiles.push_back(tile);
    }
    return tiles;
}

void SpeechLanguagesSection::showEvent(QShowEvent* event)
{
    // Picks made since the last show take their place in the order now, before the section is seen
    // again.
    m_order.appear(m_model.spokenLanguages());
    rebuildGrid();
    QWidget::showEvent(event);
}

QWidget* SpeechLanguagesSection::makePicker()
{
    m_picker = new QWidget;
    auto* column = new QVBoxLayout(m_picker);
    column->setContentsMargins(14, 10, 14, 12);
    column->setSpacing(9);
    auto* countLine = new QHBoxLayout;
    countLine->setSpacing(12);
    m_count = SettingsText::label(QString(), 12, QFont::Normal, &Palette::secondary);
    countLine->addWidget(m_count);
    countLine->addStretch(1);
    countLine->addWidget(makeSearchField());
    column->addLayout(countLine);
    m_grid = new QWidget;
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setHorizontalSpacing(6);
    m_gridLayout->setVerticalSpacing(6);
    for (int c = 0; c < 3; ++c)
        m_gridLayout->setColumnStretch(c, 1);
    column->addWidget(m_grid);
    m_emptyNote = SettingsText::label(localized("That language is not in the list. With automatic "
                                                "detection others are recognised too."),
        12, QFont::Normal, &Palette::secondary, true);
    m_emptyNote->setObjectName(QStringLiteral("emptyNote"));
    column->addWidget(m_emptyNote);
    m_picker->setGraphicsEffect(new QGraphicsOpacityEffect(m_picker));
    return m_picker;
}

QWidget* SpeechLanguagesSection::makeSearchField()
{
    m_search = new QLineEdit;
    m_search->setFrame(false);
    m_search->setPlaceholderText(localized("Search languages"));
    m_search->setAccessibleName(localized("Search languages"));
    m_search->setFont(DesignFont::system(12.5));
    auto* editors = new SearchRow(m_search);
    auto* frame = new FieldFrame(editors, QMargins(8, 0, 8, 0), 8, [](bool) {
        return FieldFrame::Stroke { Palette::controlBorder(), 0.5 };
    });
    frame->setFixedSize(210, 24);
    connect(m_search, &QLineEdit::textChanged, this, &SpeechLanguagesSection::rebuildGrid);
    return frame;
}

void SpeechLanguagesSection::refresh()
{
    const SpokenLanguages& languages = m_model.spokenLanguages();
    m_summary->setText(languages.summary());
    m_switch->setOn(languages.automatic);
    m_switchRow->captionLabel()->setText(caption(languages.automatic));
    m_count->setText(
        localized("I speak") + SpeechLanguagesPicker::countPiece(languages) + localized("of 2"));
    // Disabling the picker also disables the search field and the tiles within it. The opacity
    // below is only the visible sign and would not stop a click.
    m_picker->setEnabled(!languages.automatic);
    static_cast<QGraphicsOpacityEffect*>(m_picker->graphicsEffect())
        ->setOpacity(languages.automatic ? 0.4 : 1.0);
    rebuildGrid();
}

// A clicked tile may be the one that goes, so tiles leave once their events are done. The
// new tiles come first, so that the focus of a tile goes straight to its new make without
// passing through the controls after the grid.
void SpeechLanguagesSection::rebuildGrid()
{
    const KeptFocus focus(*m_grid);
    const QWidget* focused = m_grid->window()->focusWidget();
    const QString focusedCode
        = focused && m_grid->isAncestorOf(focused) ? focused->objectName() : QString();
    std::vector<QPointer<QWidget>> old;
    old.swap(m_tiles);
    for (const auto& tile : old)
        if (tile)
            m_gridLayout->removeWidget(tile);
    const QStringList codes = m_order.visible(m_model.spokenLanguages(), m_search->text());
    // Tiles made now would otherwise be reached by Tab after everything else in the window.
    QWidget* previous = m_search;
    for (int i = 0; i < codes.size(); ++i) {
        QWidget* made = tile(codes[i]);
        m_gridLayout->addWidget(made, i / 3, i % 3);
        // At once: a grid made while its section comes into view would show its tiles only
        // after the page had been laid out without them, all squeezed into one row; and the
        // tile that was pressed hands its focus to its new make right now.
        made->show();
        QWidget::setTabOrder(previous, made);
        previous = made;
        m_tiles.emplace_back(made);
        if (codes[i] == focusedCode)
            made->setFocus(Qt::OtherFocusReason);
    }
    for (const auto& tile : old) {
        if (!tile)
            continue;
        tile->hide();
        tile->setParent(nullptr);
        tile->deleteLater();
    }
    m_emptyNote->setVisible(codes.isEmpty());
    focus.restore(*m_grid);
}

QWidget* SpeechLanguagesSection::tile(const QString& code)
{
    // The state is fixed when the tile is made, so a changed pick shows only after a rebuild.
    const bool isOn = m_model.spokenLanguages().picked.contains(code);
    // The code is captured by value: the click comes long after the list that the reference points
    // into is gone.
    return new LanguageTile(code, isOn, [this, code] { toggle(code); });
}

void SpeechLanguagesSection::toggle(const QString& code)
{
    SpokenLanguages languages = m_model.spokenLanguages();
    languages.toggle(code);
    m_model.setSpokenLanguages(languages);
}

} // namespace quendle
