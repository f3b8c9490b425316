// Shared main of the test binaries: a QApplication (offscreen platform under
// ctest) so that widgets, timers, networking and D-Bus all work in tests.
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every test runs in the restaurant's zone with a UTF-8 locale, however
    // it is started (ctest, a debugger, the shell).
    ::setenv("TZ", "Asia/Kolkata", 1);
    ::tzset();
    ::setenv("LC_ALL", "C.UTF-8", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
