#pragma once

#include <QPlainTextEdit>

namespace quendle {

class FieldFrame;

// The finished screen's field in which a first dictation lands: two lines tall whether empty
// or full, never more; it takes the keyboard as soon as it is shown. Its text is never saved.
class TryItField : public QWidget {
    Q_OBJECT
public:
    explicit TryItField(QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }
    FieldFrame* frame() const { return m_frame; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_editor;
    FieldFrame* m_frame;
};

} // namespace quendle
