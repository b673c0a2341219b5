#include "HUD/HUDStopButton.h"

#include "Support/Localized.h"

namespace quendle {

HUDStopButton::HUDStopButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // The status menu's item for the same action bears the same words.
    setText(localized("Stop and Insert"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HUDStopButton::paintEvent(QPaintEvent*) { }

} // namespace quendle
