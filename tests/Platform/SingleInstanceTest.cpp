#include "Platform/Application/SingleInstance.h"

#include "support/FinishTask.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace quendle;

TEST(SingleInstanceTest, ASecondStartAsksTheFirstToShowItselfAndGivesUp)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("instance"));
    SingleInstance first(path);
    ASSERT_TRUE(first.claim());
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    bool secondClaimed = true;
    // The second start blocks on its socket while the first must answer from its event loop,
    // so the second runs on a thread of its own.
    std::unique_ptr<QThread> second(QThread::create([&] {
        SingleInstance other(path);
        secondClaimed = other.claim();
    }));
    second->start();
    test::spinUntil([&] { return !asked.isEmpty(); });
    second->wait();
    EXPECT_FALSE(secondClaimed);
    EXPECT_EQ(asked.size(), 1);
}

TEST(SingleInstanceTest, ASocketLeftBehindByAnEndedProgramIsTakenOver)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("instance"));
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance instance(path);
    EXPECT_TRUE(instance.claim());
}
