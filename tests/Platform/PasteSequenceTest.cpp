/*
 * Checks the order of synthetic key events for a paste, as a pure calculation without an X server.
 * Held modifiers are released first and pressed again last, with the shortcut's own presses around
 * the V key in between.
 */
#include "Platform/Keyboard/XTestPasteKeystroke.h"

#include <gmock/gmock.h>

using namespace quendle;

namespace {

constexpr std::uint32_t control = 37, shift = 50, alt = 64, superKey = 133, v = 55;

TEST(PasteSequenceTest, CarriesOnlyItsOwnModifiersAndGivesBackTheHeldOnes)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> held;
        std::vector<std::uint32_t> shortcut;
        std::vector<SyntheticKey> expected;
    };
    // In each pair true is a press and false a release. Shortcut modifiers are released in reverse
    // order. A held Control is still released and pressed anew: 37 up, 37 down, 55 down, 55 up, 37
    // up, 37 down.
    const Case cases[] = {
        { "plain paste", {}, { control },
            { { control, true }, { v, true }, { v, false }, { control, false } } },
        { "terminal paste", {}, { control, shift },
            { { control, true }, { shift, true }, { v, true }, { v, false }, { shift, false },
                { control, false } } },
        { "user still holds Alt and Super", { alt, superKey }, { control },
            { { alt, false }, { superKey, false }, { control, true }, { v, true }, { v, false },
                { control, false }, { alt, true }, { superKey, true } } },
        { "user still holds Control", { control }, { control },
            { { control, false }, { control, true }, { v, true }, { v, false }, { control, false },
                { control, true } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(XTestPasteKeystroke::sequence(c.held, c.shortcut, v), c.expected) << c.name;
}

} // namespace
