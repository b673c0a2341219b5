#include "support/FinishTask.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The headers of a small tree, one or two per layer, that the includes below point at.
const char* const headers[] = {
    "Support/Clock.h",
    "Platform/Keyboard/Tap.h",
    "Hotkeys/Hotkey.h",
    "Hotkeys/Sibling.h",
    "Preferences/Preferences.h",
    "HUD/HUDPosition.h",
    "HUD/OverlayHUD.h",
    "DesignSystem/Palette.h",
    "Dictation/DictationCoordinator.h",
    "App/MenuBarController.h",
};

bool write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The layer check run on a tree of its own, in which one file holds the include given.
TEST(CheckLayersScriptTest, EveryIncludeThatReachesIntoTheSourcesIsChecked)
{
    struct Case {
        const char* file;
        const char* include;
        bool upward;
    };
    const Case cases[] = {
        { "Dictation/DictationCoordinator.cpp", R"(#include "App/MenuBarController.h")", true },
        { "Dictation/DictationCoordinator.cpp", "#include <App/MenuBarController.h>", true },
        { "Dictation/DictationCoordinator.cpp", R"(#include "../App/MenuBarController.h")", true },
        { "Dictation/DictationCoordinator.cpp", R"(#include "./../App/MenuBarController.h")",
            true },
        { "Platform/Keyboard/Tap.cpp", R"(#include "../../Hotkeys/Hotkey.h")", true },
        { "Hotkeys/Hotkey.cpp", "#  include <DesignSystem/Palette.h>", true },
        { "Hotkeys/Hotkey.cpp", "#include <Hotkeys/../HUD/OverlayHUD.h>", true },
        { "Support/Clock.cpp", R"(#include "../Support/../Platform/Keyboard/Tap.h")", true },
        { "Hotkeys/Hotkey.cpp", "#include <Support/Clock.h>", false },
        { "Hotkeys/Hotkey.cpp", R"(#include "../Support/Clock.h")", false },
        { "Hotkeys/Hotkey.cpp", R"(#include "./Sibling.h")", false },
        { "Hotkeys/Hotkey.cpp", R"(#include "Sibling.h")", false },
        { "Hotkeys/Hotkey.cpp", "#include <Preferences/Preferences.h>", false },
        { "Hotkeys/Hotkey.cpp", R"(#include "HUD/HUDPosition.h")", false },
        { "Hotkeys/Hotkey.cpp", "#include <QString>", false },
        { "Hotkeys/Hotkey.cpp", "#include <X11/Xlib.h>", false },
        { "App/AppDelegate.cpp", "#include <Dictation/DictationCoordinator.h>", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.include);
        QTemporaryDir tree;
        ASSERT_TRUE(tree.isValid());
        const QString script = tree.filePath(QStringLiteral("scripts/check-layers.sh"));
        QDir().mkpath(tree.filePath(QStringLiteral("scripts")));
        ASSERT_TRUE(QFile::copy(
            quendle::test::sourcePath(QStringLiteral("scripts/check-layers.sh")), script));
        for (const char* header : headers)
            ASSERT_TRUE(write(
                tree.filePath(QStringLiteral("src/") + QLatin1String(header)), "#pragma once\n"));
        const QString file = QStringLiteral("src/") + QLatin1String(c.file);
        ASSERT_TRUE(write(tree.filePath(file), QByteArray("// first\n") + c.include + '\n'));

        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(QStringLiteral("bash"), { script });
        ASSERT_TRUE(check.waitForFinished(quendle::test::generousDeadlineMs));
        const QString output = QString::fromUtf8(check.readAll());
        if (c.upward) {
            EXPECT_NE(check.exitCode(), 0) << output.toStdString();
            EXPECT_TRUE(output.startsWith(file + QStringLiteral(":2: "))) << output.toStdString();
        } else {
            EXPECT_EQ(check.exitCode(), 0) << output.toStdString();
            EXPECT_TRUE(output.isEmpty()) << output.toStdString();
        }
    }
}

} // namespace
