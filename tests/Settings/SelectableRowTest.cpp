/*
 * Builds two sibling rows of each selectable kind, the first one chosen, then checks the role the
 * second reports to assistive technology and that choosing it clears the first.
 */
#include "Settings/ChoiceRow.h"
#include "Settings/PositionChoice.h"
#include "Settings/StyleRow.h"

#include <QAccessible>
#include <QWidget>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

// Rows of which one is chosen at a time read as radio buttons, and choosing one unchecks the
// one chosen before.
TEST(SelectableRowTest, ExclusiveChoicesReadAsRadioButtons)
{
    // Each maker returns the chosen row first. Both rows get the same card as parent, which owns
    // them and makes them siblings.
    const std::function<std::pair<QWidget*, QWidget*>(QWidget&)> makers[] = {
        [](QWidget& card) {
            return std::pair<QWidget*, QWidget*> { new PositionChoice(
                                                       HUDPosition::aboveDock, true, {}, &card),
                new PositionChoice(HUDPosition::off, false, {}, &card) };
        },
        [](QWidget& card) {
            return std::pair<QWidget*, QWidget*> { new StyleRow(TextStyle::plain, true, {}, &card),
                new StyleRow(TextStyle::chat, false, {}, &card) };
        },
        [](QWidget& card) {
            return std::pair<QWidget*, QWidget*> {
                new ChoiceRow(true, "GPT-5 mini", "gpt-5-mini", "Safe.", std::nullopt, {}, &card),
                new ChoiceRow(false, "GPT-5 nano", "gpt-5-nano", "Quick.", std::nullopt, {}, &card)
            };
        },
    };
    for (const auto& make : makers) {
        // A new card for each kind keeps the kinds apart and deletes its two rows at the end of
        // the round.
        QWidget card;
        const auto [chosen, other] = make(card);
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(other);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->role(), QAccessible::RadioButton) << chosen->metaObject()->className();
        // The cast is not checked at run time, so a maker added here must return rows derived from
        // SelectableRow.
        static_cast<SelectableRow*>(other)->setChecked(true);
        EXPECT_FALSE(static_cast<SelectableRow*>(chosen)->isSelected())
            << chosen->metaObject()->className();
    }
}

} // namespace
