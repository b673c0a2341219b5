#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace quendle {

// A continuous slider: a track, the accent fill up to the value, and a round knob. It shows the
// value its owner gives it and only asks for changes, which the owner makes by setting the
// value again.
class BrenSlider : public QWidget {
    Q_OBJECT
public:
    BrenSlider(double value, double lower, double upper, QString label, QWidget* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    double lower() const { return m_lower; }
    double upper() const { return m_upper; }
    void setRange(double lower, double upper);
    const QString& label() const { return m_label; }

    // Where the value stands on the track, 0...1; 0 for a range without width.
    double fraction() const;
    // The value at a position across the strip, always within the range: a strip without width
    // gives the lower bound.
    double valueAt(double x) const;
    // A twentieth of the range up or down for each step, kept within the range.
    double stepped(int direction) const;
    // The steps of Page Up and Page Down.
    static constexpr int pageSteps = 4;
    // Asks for the value one step up or down (assistive technology and the arrow keys).
    void increment();
    void decrement();
    // The value as assistive technology reads it: two fraction digits in the user's locale.
    QString accessibleValue() const;

    std::function<void(double)> onChange;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void request(double value);
    QRectF knob() const;

    double m_value;
    double m_lower;
    double m_upper;
    QString m_label;
};

} // namespace quendle
