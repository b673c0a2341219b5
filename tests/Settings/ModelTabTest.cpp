// The Model tab's key test as a screen reader meets it.
#include "Settings/ModelTab.h"

#include "DesignSystem/BrenButton.h"
#include "Security/KeychainStore.h"
#include "fakes/FakeSecretStore.h"
#include "servers/ScriptedHttpServer.h"
#include "support/FinishTask.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

// A refused key is said with the key's field, and no longer once a test passes.
TEST(ModelTabTest, ARefusedKeyIsDescribedOnTheKeyField)
{
    test::ScopedFakeSecretStore secrets;
    KeychainStore().save(QStringLiteral("sk-stored"), KeychainStore::Account::openAIKey);
    test::ScriptedHttpServer openAI;
    ModelTab tab(ModelTabModel::Environment { openAI.baseUrl(), nullptr });
    tab.show();
    ASSERT_TRUE(test::spinUntil([&] { return tab.testButton()->isEnabled(); }));
    openAI.enqueue(test::ScriptedAnswer::json(401, "{}"));
    QTest::mouseClick(tab.testButton(), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil(
        [&] { return tab.model().validation().kind == ModelTabModel::Validation::Kind::failed; }));
    EXPECT_EQ(tab.keyField()->accessibleDescription(),
        QStringLiteral("The API key was rejected. Paste the key again above and save it."));

    openAI.enqueue(test::ScriptedAnswer::json(200, R"({"data":[]})"));
    QTest::mouseClick(tab.testButton(), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil(
        [&] { return tab.model().validation().kind == ModelTabModel::Validation::Kind::ok; }));
    EXPECT_TRUE(tab.keyField()->accessibleDescription().isEmpty());
}

} // namespace
