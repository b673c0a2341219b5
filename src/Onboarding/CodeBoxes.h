#pragma once

#include "Account/SignInModel.h"
#include "DesignSystem/FieldFrame.h"

#include <QWidget>
#include <optional>

class QLineEdit;
class QVariantAnimation;

namespace quendle {

// The six-digit code as six boxes, while the typing goes to one hidden text field. A click
// anywhere on the row, gaps included, gives that field the keyboard. The row shakes once for
// every increment of the shake counter.
class CodeBoxes : public QWidget {
    Q_OBJECT
public:
    using Problem = std::optional<SignInModel::CodeProblem>;

    explicit CodeBoxes(QWidget* parent = nullptr);

    static constexpr int count = 6;
    static constexpr int boxWidth = 48;
    static constexpr int boxHeight = 56;
    static constexpr int spacing = 8;

    // The border of box `index` for a problem, the hidden field's focus and the digits typed.
    static FieldFrame::Stroke border(int index, Problem problem, bool focused, int digits);
    // The box the next digit fills while the field has the keyboard; none with six digits.
    static bool isActive(int index, bool focused, int digits);

    // What the model holds; the hidden field is brought in line with the code.
    void display(const QString& code, Problem problem, int shakes);
    QLineEdit* field() const { return m_field; }
    QString code() const { return m_code; }
    double shakeOffset() const;
    bool isShaking() const;
    // Where box `index` is drawn at rest, in the row's coordinates.
    QRect boxRect(int index) const;

Q_SIGNALS:
    // The hidden field's text after the user typed, deleted or pasted.
    void edited(const QString& text);
    // Return in the hidden field.
    void confirmed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void shakeFrom(int previous, int current);

    QLineEdit* m_field;
    QVariantAnimation* m_shake;
    QString m_code;
    Problem m_problem;
    int m_shakes = 0;
    double m_times = 0;
};

} // namespace quendle
