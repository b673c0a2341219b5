#pragma once

#include "Onboarding/DictationStyle.h"

#include <QRadioButton>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;

namespace quendle {

class LinkButton;

// The block at the top of the checklist where the user picks how to dictate: one card per
// style with the keys that start a dictation, a radio mark, the style's title and explanation;
// below them a link to the hotkey settings. Keeps no state: the chosen style is given.
class DictationStylePicker : public QWidget {
    Q_OBJECT
public:
    DictationStylePicker(std::function<Hotkey(DictationStyle)> hotkey,
        std::function<void(DictationStyle)> choose, std::function<void()> openHotkeySettings,
        QWidget* parent = nullptr);

    // Draws the cards again, for this chosen style and the hotkeys of this moment.
    void display(std::optional<DictationStyle> picked);

    QRadioButton* card(DictationStyle style) const;
    // The texts of a card's key caps, in their order.
    QStringList shownCaps(DictationStyle style) const;
    LinkButton* settingsLink() const { return m_settingsLink; }

private:
    class Card;

    std::function<Hotkey(DictationStyle)> m_hotkey;
    QLabel* m_heading;
    QLabel* m_changeLater;
    LinkButton* m_settingsLink;
    std::vector<Card*> m_cards;
};

} // namespace quendle
