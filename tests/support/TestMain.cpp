#include <QApplication>
#include <QTemporaryDir>
#include <gmock/gmock.h>

// Every test program runs Qt offscreen, except the ones that exercise the X server of the test
// session. Each gets a configuration folder of its own so no test reads or writes the user's
// settings.
int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
#ifdef QUENDLE_TEST_ON_X11
    qputenv("QT_QPA_PLATFORM", "xcb");
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
