// A failed expectation names texts and cases as a person reads them.
#include "Account/SignInModel.h"
#include "Settings/SettingsView.h"

#include <gtest/gtest.h>
#include <optional>

using namespace quendle;

TEST(PrintersTest, TextsAndCasesPrintAsText)
{
    EXPECT_EQ(::testing::PrintToString(QStringLiteral("Résumé")), "\"Résumé\"");
    EXPECT_EQ(::testing::PrintToString(std::optional(QStringLiteral("F7"))), "(\"F7\")");
    EXPECT_EQ(::testing::PrintToString(SignInModel::CodeProblem::expired),
        "quendle::SignInModel::CodeProblem::expired");
    EXPECT_EQ(
        ::testing::PrintToString(static_cast<SignInModel::CodeProblem>(7)), "enumeration case 7");
    EXPECT_EQ(
        ::testing::PrintToString(SettingsView::Tab(SettingsView::Tab::dictionary)), "dictionary");
}
