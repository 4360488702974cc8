// Opening the port: errors told apart without a box, exclusive access, configuration failures
// reported in the error box on the owner's thread.
#include "MeterSim.h"
#include "SerialTestSupport.h"
#include "serial/ErrorReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace serialtest;

namespace {

QString ErrorName(PortOpenError e) {
    switch (e) {
    case PortOpenError::None:
        return QStringLiteral("None");
    case PortOpenError::NotFound:
        return QStringLiteral("NotFound");
    case PortOpenError::NotSerialDevice:
        return QStringLiteral("NotSerialDevice");
    case PortOpenError::PermissionDenied:
        return QStringLiteral("PermissionDenied");
    case PortOpenError::Busy:
        return QStringLiteral("Busy");
    case PortOpenError::Other:
        return QStringLiteral("Other");
    }
    return QStringLiteral("?");
}

class ComPortOpen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
        slave = sim.SlavePath();
        ASSERT_EQ(stat(slave.toLocal8Bit().constData(), &original), 0);
    }
    void TearDown() override {
        // Leave the pty as openpty made it, for the simulator's own close.
        (void)chmod(slave.toLocal8Bit().constData(), original.st_mode & 07777);
        (void)chown(slave.toLocal8Bit().constData(), original.st_uid, original.st_gid);
    }

    QTemporaryDir dir;
    metersim::MeterSimulator sim;
    QString slave;
    struct stat original {};
    RecordingOwner owner;
    BoxRecorder boxes;
};

TEST_F(ComPortOpen, PathsThatAreNoSerialPortFailWithoutABox) {
    QFile regular(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.write("x");
    regular.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    ASSERT_EQ(symlink("/nonexistent-device-for-test",
                      dir.filePath(QStringLiteral("dangling")).toLocal8Bit().constData()),
              0);

    const struct {
        QString path;
        PortOpenError expected;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing")), PortOpenError::NotFound},
        {dir.filePath(QStringLiteral("missing/ttyUSB0")), PortOpenError::NotFound},
        {dir.filePath(QStringLiteral("dangling")), PortOpenError::NotFound},
        {QString(), PortOpenError::NotFound},
        {dir.filePath(QStringLiteral("file")), PortOpenError::NotSerialDevice},
        {dir.filePath(QStringLiteral("folder")), PortOpenError::NotSerialDevice},
        {QStringLiteral("/dev/null"), PortOpenError::NotSerialDevice},
    };
    for (const auto& c : cases) {
        CComPort port;
        EXPECT_FALSE(OpenMeterLine(port, &owner, c.path)) << c.path.toStdString();
        EXPECT_EQ(ErrorName(port.LastOpenError()), ErrorName(c.expected)) << c.path.toStdString();
        EXPECT_FALSE(port.IsOpen());
        EXPECT_FALSE(port.StartMonitoring());
    }
    SpinFor(50ms);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ComPortOpen, ASuccessfulOpenClearsTheLastError) {
    CComPort port;
    EXPECT_FALSE(OpenMeterLine(port, &owner, dir.filePath(QStringLiteral("missing"))));
    EXPECT_EQ(port.LastOpenError(), PortOpenError::NotFound);
    ASSERT_TRUE(OpenMeterLine(port, &owner, slave));
    EXPECT_EQ(port.LastOpenError(), PortOpenError::None);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.PortName(), slave);
}

TEST_F(ComPortOpen, APortHeldByAnotherOpenerIsBusy) {
    // The lock works for root too, so this runs as whoever runs the tests.
    {
        ForeignLock other(slave);
        ASSERT_TRUE(other.Held());
        CComPort port;
        EXPECT_FALSE(OpenMeterLine(port, &owner, slave));
        EXPECT_EQ(ErrorName(port.LastOpenError()), ErrorName(PortOpenError::Busy));
    }
    {
        // A second port object of this program is just another opener.
        CComPort first, second;
        ASSERT_TRUE(OpenMeterLine(first, &owner, slave));
        EXPECT_FALSE(OpenMeterLine(second, &owner, slave));
        EXPECT_EQ(ErrorName(second.LastOpenError()), ErrorName(PortOpenError::Busy));
        first.Close();
        EXPECT_TRUE(OpenMeterLine(second, &owner, slave)) << "the lock goes with the close";
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ComPortOpen, ExclusiveModeRefusesOtherUsersUntilTheClose) {
    if (!CanBecomeNobody())
        GTEST_SKIP() << "needs root to run an opener as nobody";
    ASSERT_EQ(chmod(slave.toLocal8Bit().constData(), 0666), 0);

    std::optional<ChildOpen> before = OpenAsNobody(slave);
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->opened) << "the device itself is open to everyone";

    CComPort port;
    ASSERT_TRUE(OpenMeterLine(port, &owner, slave));
    std::optional<ChildOpen> during = OpenAsNobody(slave);
    ASSERT_TRUE(during);
    EXPECT_FALSE(during->opened);
    EXPECT_EQ(ErrorName(during->error), ErrorName(PortOpenError::Busy));

    // The exclusive flag belongs to the tty and would outlive our descriptor: the close clears it.
    port.Close();
    std::optional<ChildOpen> after = OpenAsNobody(slave);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->opened) << ErrorName(after->error).toStdString();
}

TEST_F(ComPortOpen, ADeviceTheUserMayNotOpenNamesItsGroup) {
    if (!CanBecomeNobody())
        GTEST_SKIP() << "needs root to run an opener as nobody";
    const group* dialout = getgrnam("dialout");
    const gid_t gid = dialout ? dialout->gr_gid : original.st_gid;
    const QString expectedGroup =
        dialout ? QStringLiteral("dialout") : QString::fromLocal8Bit(getgrgid(gid)->gr_name);
    ASSERT_EQ(chown(slave.toLocal8Bit().constData(), 0, gid), 0);
    ASSERT_EQ(chmod(slave.toLocal8Bit().constData(), 0660), 0);

    std::optional<ChildOpen> child = OpenAsNobody(slave);
    ASSERT_TRUE(child);
    EXPECT_FALSE(child->opened);
    EXPECT_EQ(ErrorName(child->error), ErrorName(PortOpenError::PermissionDenied));
    EXPECT_EQ(child->group, expectedGroup);
}

TEST_F(ComPortOpen, AFailedConfigurationStepShowsTheErrorBoxAndLeavesThePortOpen) {
    const struct {
        int baud;
        char parity;
        int dataBits;
        int stopBits;
    } cases[] = {
        {12345, 'N', 8, 1}, {9600, 'X', 8, 1}, {9600, 'N', 9, 1},
        {9600, 'N', 4, 1},  {9600, 'N', 8, 3},
    };
    const QString expected = QStringLiteral("WARNING:  BuildCommDCB() Failed with the following "
                                            "error: \n") +
                             QString::fromLocal8Bit(strerror(EINVAL)) +
                             QStringLiteral("\nPort: 0\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.baud << c.parity << c.dataBits << c.stopBits);
        boxes.boxes.clear();
        CComPort port;
        EXPECT_TRUE(port.Open(&owner, slave, c.baud, c.parity, c.dataBits, c.stopBits, 3, 1024));
        EXPECT_TRUE(port.IsOpen());
        EXPECT_EQ(port.LastOpenError(), PortOpenError::None);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const MessageBoxRequest& box = boxes.boxes[0].request;
        EXPECT_EQ(box.text, expected);
        EXPECT_EQ(box.caption, QStringLiteral("Application Error"));
        EXPECT_EQ(box.icon, MsgIcon::Stop);
        EXPECT_EQ(box.buttons, MsgButtons::Ok);
        EXPECT_EQ(box.owner, nullptr);
    }

    // The port still works after the report.
    CComPort port;
    ASSERT_TRUE(port.Open(&owner, slave, 9600, 'X', 8, 1, 3, 1024));
    ASSERT_TRUE(port.StartMonitoring());
    port.Write("?\r");
    EXPECT_TRUE(WaitUntil([&] { return owner.received == "?"; }));
}

TEST_F(ComPortOpen, APseudoTerminalWithoutModemLinesOpensWithoutABox) {
    CComPort port;
    ASSERT_TRUE(OpenMeterLine(port, &owner, slave));
    SpinFor(50ms);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ComPortOpen, ABoxOfAnOpenOnAWorkerIsShownOnTheOwnersThread) {
    CComPort port;
    bool opened = false;
    std::thread worker([&] { opened = port.Open(&owner, slave, 12345, 'N', 8, 1, 3, 1024); });
    worker.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(boxes.boxes.empty()) << "the worker must not show the box itself";
    ASSERT_TRUE(WaitUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].onTestThread);
    EXPECT_TRUE(boxes.boxes[0].request.text.startsWith(QStringLiteral("WARNING:  BuildCommDCB()")));
}

TEST(ErrorReport, LongAndPercentTextsStayWhole) {
    // No fixed-size buffer and a single pass over the template: nothing is cut, and a "%1" or
    // "%s" in the message text stays as it is.
    const QString message = QString(300, QLatin1Char('m')) + QStringLiteral(" %1 %s %2");
    EXPECT_EQ(serial::ErrorReportText(QStringLiteral("ReadFile()"), message, 0),
              QStringLiteral("WARNING:  ReadFile() Failed with the following error: \n") + message +
                  QStringLiteral("\nPort: 0\n"));
}

} // namespace
