#include "VocabularyTabModel.h"

#include "Preferences/Preferences.h"
#include "Support/Text.h"

namespace quendle {

VocabularyTabModel::VocabularyTabModel(QObject* parent)
    : QObject(parent)
    , m_polishEnabled(Preferences::polishEnabled())
    , m_polishModel(Preferences::polishModel())
    , m_textStyle(Preferences::textStyle())
{
}

void VocabularyTabModel::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

void VocabularyTabModel::setPolishEnabled(bool value)
{
    // Compared before the assignment, which overwrites the old value. An unchanged value is still
    // written to Preferences but sends no signal.
    const bool changed = m_polishEnabled != value;
    m_polishEnabled = value;
    Preferences::setPolishEnabled(value);
    if (changed)
        Q_EMIT polishEnabledChanged();
}

void VocabularyTabModel::setPolishModel(PolishModel value)
{
    const bool changed = m_polishModel != value;
    m_polishModel = value;
    Preferences::setPolishModel(value);
    if (changed)
        Q_EMIT polishModelChanged();
}

void VocabularyTabModel::setTextStyle(TextStyle value)
{
    const bool changed = m_textStyle != value;
    m_textStyle = value;
    Preferences::setTextStyle(value);
    if (changed)
        Q_EMIT textStyleChanged();
}

QStringList VocabularyTabModel::terms() const
{
    QStringList terms;
    for (const QString& line : m_text.split(u'\n', Qt::SkipEmptyParts)) {
        // SkipEmptyParts drops only lines of zero length, so a line of blanks is caught after
        // trimming: "Anna\n  \n Bo" gives Anna and Bo.
        const QString term = text::trimmedOfWhitespace(line);
        if (!term.isEmpty())
            terms << term;
    }
    return terms;
}

void VocabularyTabModel::load()
{
    setText(Preferences::vocabulary().join(u'\n'));
    setPolishEnabled(Preferences::polishEnabled());
    setPolishModel(Preferences::polishModel());
    setTextStyle(Preferences::textStyle());
}

void VocabularyTabModel::save() const
{
    Preferences::setVocabulary(terms());
}

} // namespace quendle
