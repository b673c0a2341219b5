#pragma once

#include <QFont>

class QLabel;

namespace quendle {

// The text of the shared controls: plain (shown exactly as passed), in a fixed pixel size and a
// palette colour that follows the scheme.
class ControlText {
public:
    ControlText() = delete;

    enum class Colour { ink, secondary, warningInk };
    static void style(QLabel& label, double size, QFont::Weight weight, Colour colour);
};

} // namespace quendle
