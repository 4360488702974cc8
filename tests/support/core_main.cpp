// Test entry for window-free tests: a QCoreApplication so that event loops, timers and
// queued calls work, then every test of the program.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The user's data directory (the results library) is one of the test program's own, also
    // for the programs its tests start.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
