// Which ports a discovery probes, and in which order.
#include "link/PortCandidates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Windows opens only COM1 to COM9 by their bare names; from 10 on a port needs the device path
// prefix, so the cases sit on both sides of that border.
TEST(WindowsPortNames, ShortFormUpToNineThenTheDevicePathForm) {
    const struct {
        int number;
        const char* name;
    } cases[] = {{0, "COM0"},          {3, "COM3"},          {9, "COM9"},
                 {10, "\\\\.\\COM10"}, {12, "\\\\.\\COM12"}, {19, "\\\\.\\COM19"}};
    for (const auto& c : cases)
        EXPECT_EQ(WindowsPortName(c.number), QString::fromLatin1(c.name));
    EXPECT_EQ(WindowsPortName(12).size(), 9) << "the four characters \\\\.\\ then COM12";
}

TEST(WindowsPortNames, EveryNumberButTheTwoOnBoardPortsInOrder) {
    const QStringList names = WindowsCandidateNames();
    // Numbers 0 to 19 make twenty names, and leaving out 1 and 2 gives 18. From COM3 on the index
    // is therefore the number less two: index 7 is COM9, index 8 is COM10.
    ASSERT_EQ(names.size(), 18);
    EXPECT_EQ(names.front(), "COM0");
    EXPECT_EQ(names.at(1), "COM3");
    EXPECT_EQ(names.at(7), "COM9");
    EXPECT_EQ(names.at(8), "\\\\.\\COM10");
    EXPECT_EQ(names.back(), "\\\\.\\COM19");
    EXPECT_FALSE(names.contains("COM1"));
    EXPECT_FALSE(names.contains("COM2"));
}

TEST(MergePortCandidates, UserPortsFirstThenTheSystemsInPathOrderWithoutTheOnBoardPorts) {
    // Unsorted on purpose: ttyUSB10 stands before ttyUSB2, and plain text order would keep it
    // there. ttyS0 and ttyS1 count as on-board, while ttyS4 does not and stays in the result.
    const QStringList system{"/dev/ttyUSB10", "/dev/ttyS1", "/dev/ttyACM0", "/dev/ttyUSB2",
                             "/dev/ttyS0",    "/dev/ttyS4", "/dev/ttyUSB0"};
    // The blanks around the user's ttyS0 are trimmed. It keeps its place among the user's ports,
    // while ttyS1, which only the system lists, is dropped.
    EXPECT_EQ(MergePortCandidates({"/dev/pts/7", " /dev/ttyS0 "}, system),
              (QStringList{"/dev/pts/7", "/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyS4", "/dev/ttyUSB0",
                           "/dev/ttyUSB2", "/dev/ttyUSB10"}))
        << "an on-board port the user names is probed; numbers compare by value";
    EXPECT_EQ(MergePortCandidates({}, {}), QStringList{});
}

TEST(MergePortCandidates, APortNamedTwiceIsProbedOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath("ttyUSB0");
    const QString link = dir.filePath("by-id-meter");
    {
        // An ordinary file stands in for the device, since the link needs an existing target to
        // resolve to.
        QFile f(device);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(device, link));
    // Link and device are the same port, so the first spelling given wins and the later ones, the
    // system's included, are dropped along with the empty name.
    EXPECT_EQ(MergePortCandidates({link, "", device, link}, {device, "/dev/ttyUSB1"}),
              (QStringList{link, "/dev/ttyUSB1"}));
}

TEST(MergePortCandidates, AtMostTwentyInAll) {
    QStringList user, system;
    for (int i = 0; i < 8; ++i)
        user << QStringLiteral("/dev/pts/%1").arg(i);
    // More than fit: after the user's 8 ports 12 places are left, which ttyUSB0 to ttyUSB11 fill.
    for (int i = 0; i < 30; ++i)
        system << QStringLiteral("/dev/ttyUSB%1").arg(i);
    const QStringList merged = MergePortCandidates(user, system);
    ASSERT_EQ(merged.size(), kMaxPortCandidates);
    EXPECT_EQ(merged.mid(0, 8), user);
    EXPECT_EQ(merged.at(8), "/dev/ttyUSB0");
    EXPECT_EQ(merged.back(), "/dev/ttyUSB11");
}

class ConfigFile : public ::testing::Test {
protected:
    // Replaces the file of an earlier call in the same test. The content is flushed when f is
    // destroyed on return, so the caller can read the path at once.
    QString Write(const QByteArray& content) {
        const QString path = dir.filePath("config.ini");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(ConfigFile, PortsKeyIsACommaSeparatedList) {
    const struct {
        const char* name;
        QByteArray content;
        QStringList ports;
    } cases[] = {
        {"two ports, blanks and an empty item",
         "[config]\r\nlanguage=1\r\nports= /dev/ttyUSB5 ,,/dev/serial/by-id/meter \r\n",
         {"/dev/ttyUSB5", "/dev/serial/by-id/meter"}},
        {"one port", "[config]\r\nports=/dev/ttyACM3\r\n", {"/dev/ttyACM3"}},
        {"no key", "[config]\r\nlanguage=1\r\n", {}},
        {"other section", "[other]\r\nports=/dev/ttyUSB0\r\n", {}},
        {"empty value", "[config]\r\nports=\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConfiguredPorts(Write(c.content)), c.ports);
    }
    // A file that does not exist counts as one without ports.
    EXPECT_EQ(ConfiguredPorts(dir.filePath("missing.ini")), QStringList{});
}

TEST_F(ConfigFile, CommandLinePortsComeBeforeTheConfiguredOnes) {
    PortCandidateSources sources;
    sources.commandLinePorts = {"/dev/pts/3"};
    sources.configPath = Write("[config]\r\nports=/dev/pts/4,/dev/pts/3\r\n");
    // Keeps the real devices of the test machine out of the exact comparison below.
    sources.systemPorts = false;
    // /dev/pts/3 is in both sources and appears once, at its command line position.
    EXPECT_EQ(PortCandidates(sources), (QStringList{"/dev/pts/3", "/dev/pts/4"}));
}

// An empty list passes too, so the test also runs on machines without serial devices.
TEST(SystemSerialDevices, ListsDevicePathsThatExist) {
    // Whatever this machine has: absolute device paths, never a phantom on-board slot.
    for (const QString& path : SystemSerialDevices()) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(QDir::isAbsolutePath(path));
        EXPECT_TRUE(QFile::exists(path));
    }
}

} // namespace
