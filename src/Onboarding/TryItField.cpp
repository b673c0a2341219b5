#include "Onboarding/TryItField.h"

#include "DesignSystem/DesignFont.h"
#include "DesignSystem/FieldFrame.h"
#include "DesignSystem/Palette.h"
#include "Support/Localized.h"

#include <QFontMetrics>
#include <QTimer>
#include <QVBoxLayout>

namespace quendle {

namespace {
constexpr int lines = 2;
constexpr int horizontalInset = 12;
constexpr int verticalInset = 9;
} // namespace

TryItField::TryItField(QWidget* parent)
    : QWidget(parent)
    , m_editor(new QPlainTextEdit)
{
    m_editor->setPlaceholderText(localized("The text will appear here"));
    m_editor->setAccessibleName(localized("Try it here"));
    m_editor->setFont(DesignFont::system(13));
    // Without this, Tab would be typed into the text and the keyboard could not leave the field by
    // it.
    m_editor->setTabChangesFocus(true);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->document()->setDocumentMargin(0);
    // With a line spacing of 16 this gives 16 * 2 + 2 = 34 pixels. It counts on the document
    // margin being zero, since a margin would take its room from the two lines.
    m_editor->setFixedHeight(QFontMetrics(m_editor->font()).lineSpacing() * lines + 2);
    m_frame = new FieldFrame(m_editor,
        QMargins(horizontalInset, verticalInset, horizontalInset, verticalInset), 9,
        [](bool focused) {
            if (focused)
                return FieldFrame::Stroke { Palette::accent(), 2 };
            return FieldFrame::Stroke { Palette::controlBorder(), 1 };
        });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    setFocusProxy(m_editor);
}

void TryItField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the screen switch is done, so nothing built later takes the focus back.
    QTimer::singleShot(
        0, m_editor, [editor = m_editor] { editor->setFocus(Qt::OtherFocusReason); });
}

} // namespace quendle
