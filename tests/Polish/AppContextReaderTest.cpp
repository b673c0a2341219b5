/*
 * Checks how a polishing context is put together from the frontmost application, the focused
 * element and the caller's own vocabulary and style. Both system sources are replaced by fakes
 * before each test and taken out after it, because the reader is reached through static functions
 * and takes no sources as arguments.
 */
#include "Polish/AppContextReader.h"

#include "fakes/FakeFocusedElement.h"
#include "fakes/FakeFrontmostApplication.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::test;

namespace {

class AppContextReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrontmostApplication::setShared(frontmost);
        AppContextReader::setFocusedElement(focused);
    }
    void TearDown() override
    {
        // The sources are shared by the whole process, so a fake left here would reach later
        // tests.
        FrontmostApplication::setShared(nullptr);
        AppContextReader::setFocusedElement(nullptr);
    }

    std::shared_ptr<FakeFrontmostApplication> frontmost
        = std::make_shared<FakeFrontmostApplication>();
    std::shared_ptr<FakeFocusedElement> focused = std::make_shared<FakeFocusedElement>();
};

TEST_F(AppContextReaderTest, CarriesTheApplicationAndTheFocusedRoleAskedWithinHalfASecond)
{
    frontmost->current = QStringLiteral("org.gnome.TextEditor");
    focused->focusedRole = QStringLiteral("terminal");
    const PolishContext context
        = AppContextReader::current({ QStringLiteral("Brenvik") }, TextStyle::chat);
    EXPECT_EQ(context,
        (PolishContext { { QStringLiteral("Brenvik") }, QStringLiteral("org.gnome.TextEditor"),
            QStringLiteral("terminal"), TextStyle::chat }));
    // Comparing the whole list shows that the element was asked exactly once, as well as the 500
    // ms bound.
    EXPECT_EQ(focused->timeouts, QList<Duration> { std::chrono::milliseconds(500) });
}

TEST_F(AppContextReaderTest, WithNeitherKnownTheApplicationLineIsUnknown)
{
    frontmost->current.reset();
    focused->focusedRole.reset();
    const PolishContext context = AppContextReader::current({}, TextStyle::plain);
    EXPECT_FALSE(context.appBundleID);
    EXPECT_FALSE(context.focusedRole);
    EXPECT_EQ(context.applicationLine(), QStringLiteral("unknown"));
}

} // namespace
