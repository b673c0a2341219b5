/*
 * Pins the raw strings and the order of the polish models and text styles, and the reasoning
 * effort each model asks for.
 */
#include "Polish/PolishModel.h"
#include "Polish/TextStyle.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

TEST(StoredEnumerationsTest, OnlyTheGpt5ModelsAskForMinimalReasoning)
{
    EXPECT_EQ(PolishModel(PolishModel::gpt5Mini).reasoningEffort(), QStringLiteral("minimal"));
    EXPECT_EQ(PolishModel(PolishModel::gpt5Nano).reasoningEffort(), QStringLiteral("minimal"));
    // No value at all, as opposed to an empty string.
    EXPECT_EQ(PolishModel(PolishModel::gpt4oMini).reasoningEffort(), std::nullopt);
}

TEST(StoredEnumerationsTest, StoredEnumerationsListTheirCasesInDeclarationOrder)
{
    QStringList models;
    for (const PolishModel model : PolishModel::allCases())
        models.append(model.rawValue());
    // The order counts in this comparison, so moving a case fails it as surely as renaming one.
    EXPECT_EQ(models, QStringList({ "gpt-5-mini", "gpt-5-nano", "gpt-4o-mini" }));
    QStringList styles;
    for (const TextStyle style : TextStyle::allCases())
        styles.append(style.rawValue());
    EXPECT_EQ(styles, QStringList({ "strict", "plain", "chat", "lively" }));
}

} // namespace
