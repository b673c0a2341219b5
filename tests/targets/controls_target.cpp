// The shared controls in a window of their own, for reading them over AT-SPI from another
// process. Every change a control asks for is accepted, as its owner would, and reported on
// standard output as one line.
#include "DesignSystem/BrenButton.h"
#include "DesignSystem/BrenSlider.h"
#include "DesignSystem/CheckRow.h"
#include "DesignSystem/PillSwitch.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>

using namespace quendle;

namespace {
void report(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("controls"));
    auto* column = new QVBoxLayout(&window);
    auto* slider = new BrenSlider(0.3, 0, 1, QStringLiteral("Speed"));
    slider->onChange = [slider](double value) {
        slider->setValue(value);
        report(QStringLiteral("slider %1").arg(value, 0, 'f', 2));
    };
    auto* pill = new PillSwitch(false, QStringLiteral("Sounds"));
    pill->onChange = [pill](bool on) {
        pill->setOn(on);
        report(QStringLiteral("switch %1").arg(on ? "on" : "off"));
    };
    auto* row = new CheckRow(
        false, QStringLiteral("Start at login"), new QLabel(QStringLiteral("Start at login")));
    row->onChange = [row](bool on) {
        row->setOn(on);
        report(QStringLiteral("row %1").arg(on ? "on" : "off"));
    };
    auto* button = new BrenButton(QStringLiteral("Continue"), BrenButton::Emphasis::filled,
        [] { report(QStringLiteral("button")); });
    for (auto* control : std::initializer_list<QWidget*> { slider, pill, row, button })
        column->addWidget(control);
    window.resize(300, 200);
    window.show();
    report(QStringLiteral("ready"));
    return app.exec();
}
