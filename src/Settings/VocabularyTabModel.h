#pragma once

#include "Polish/PolishModel.h"
#include "Polish/TextStyle.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace quendle {

// The Vocabulary tab's values: the names and terms as typed, the clean-up switch, the polishing
// model and the text style. The three settings are written on every assignment; the terms are
// stored by save(), which the tab calls after every edit of the text.
class VocabularyTabModel final : public QObject {
    Q_OBJECT

public:
    explicit VocabularyTabModel(QObject* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    bool polishEnabled() const { return m_polishEnabled; }
    void setPolishEnabled(bool value);
    PolishModel polishModel() const { return m_polishModel; }
    void setPolishModel(PolishModel value);
    TextStyle textStyle() const { return m_textStyle; }
    void setTextStyle(TextStyle value);

    // The lines of the text, trimmed of spaces and tabs, empty ones left out, order and
    // repeats kept.
    QStringList terms() const;
    void load();
    void save() const;

Q_SIGNALS:
    void textChanged();
    void polishEnabledChanged();
    void polishModelChanged();
    void textStyleChanged();

private:
    QString m_text;
    bool m_polishEnabled;
    PolishModel m_polishModel;
    TextStyle m_textStyle;
};

} // namespace quendle
