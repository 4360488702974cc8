// Opening the port: errors told apart, exclusive access, who may use a refused device, the line
// as the port sets it, and configuration failures reported to the owner on the owner's thread.
#include "MeterSim.h"
#include "SerialTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace serialtest;

namespace {

QString ErrorName(FailureKind e) {
    switch (e) {
    case FailureKind::None:
        return QStringLiteral("None");
    case FailureKind::NotFound:
        return QStringLiteral("NotFound");
    case FailureKind::NotSerialDevice:
        return QStringLiteral("NotSerialDevice");
    case FailureKind::PermissionDenied:
        return QStringLiteral("PermissionDenied");
    case FailureKind::Busy:
        return QStringLiteral("Busy");
    case FailureKind::Io:
        return QStringLiteral("Io");
    default:
        return QStringLiteral("another kind");
    }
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
};

TEST_F(ComPortOpen, PathsThatAreNoSerialPortFailWithTheirKind) {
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
        FailureKind expected;
        int systemError;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing")), FailureKind::NotFound, ENOENT},
        {dir.filePath(QStringLiteral("missing/ttyUSB0")), FailureKind::NotFound, ENOENT},
        {dir.filePath(QStringLiteral("dangling")), FailureKind::NotFound, ENOENT},
        {QString(), FailureKind::NotFound, ENOENT},
        {dir.filePath(QStringLiteral("file")), FailureKind::NotSerialDevice, ENOTTY},
        {dir.filePath(QStringLiteral("folder")), FailureKind::NotSerialDevice, ENOTTY},
        {QStringLiteral("/dev/null"), FailureKind::NotSerialDevice, ENOTTY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        CComPort port;
        const PortOpenResult opened = OpenMeter(port, &owner, c.path);
        EXPECT_FALSE(opened.Ok());
        EXPECT_EQ(ErrorName(opened.Kind()), ErrorName(c.expected));
        EXPECT_EQ(opened.SystemError(), c.systemError);
        EXPECT_NE(opened.Detail().find(strerror(c.systemError)), std::string::npos)
            << opened.Detail();
        EXPECT_FALSE(port.IsOpen());
        EXPECT_FALSE(port.StartMonitoring());
    }
    SpinFor(50ms);
    EXPECT_TRUE(owner.errors.empty());
}

TEST_F(ComPortOpen, ASuccessfulOpenAfterAFailedOneWorks) {
    CComPort port;
    EXPECT_EQ(OpenMeter(port, &owner, dir.filePath(QStringLiteral("missing"))).Kind(),
              FailureKind::NotFound);
    const PortOpenResult opened = OpenMeter(port, &owner, slave);
    ASSERT_TRUE(opened.Ok());
    EXPECT_TRUE(opened.Detail().empty());
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.PortName(), slave.toStdString());
}

TEST_F(ComPortOpen, APortHeldByAnotherOpenerIsBusy) {
    // The lock works for root too, so this runs as whoever runs the tests.
    {
        ForeignLock other(slave);
        ASSERT_TRUE(other.Held());
        CComPort port;
        const PortOpenResult opened = OpenMeter(port, &owner, slave);
        EXPECT_EQ(ErrorName(opened.Kind()), ErrorName(FailureKind::Busy));
        EXPECT_EQ(opened.SystemError(), EWOULDBLOCK);
    }
    {
        // A second port object of this program is just another opener.
        CComPort first, second;
        ASSERT_TRUE(OpenMeterLine(first, &owner, slave));
        EXPECT_EQ(ErrorName(OpenMeter(second, &owner, slave).Kind()), ErrorName(FailureKind::Busy));
        first.Close();
        EXPECT_TRUE(OpenMeterLine(second, &owner, slave)) << "the lock goes with the close";
    }
    EXPECT_TRUE(owner.errors.empty());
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
    EXPECT_EQ(ErrorName(during->error), ErrorName(FailureKind::Busy));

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
    EXPECT_EQ(ErrorName(child->error), ErrorName(FailureKind::PermissionDenied));
    EXPECT_EQ(child->group, expectedGroup);
}

TEST_F(ComPortOpen, TheDeviceAccessTellsOwnerGroupAndMode) {
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to hand the pty to root and another group";
    const group* tty = getgrnam("tty");
    const gid_t gid = tty ? tty->gr_gid : 5;
    const struct {
        gid_t gid;
        unsigned mode;
    } cases[] = {{0, 0600}, {gid, 0620}, {gid, 0660}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gid << " " << std::oct << c.mode);
        ASSERT_EQ(chown(slave.toLocal8Bit().constData(), 0, c.gid), 0);
        ASSERT_EQ(chmod(slave.toLocal8Bit().constData(), c.mode), 0);
        CComPort port;
        ASSERT_TRUE(OpenMeter(port, &owner, slave).Ok());
        const DeviceAccess access = port.LastOpenDeviceAccess();
        EXPECT_TRUE(access.known);
        EXPECT_EQ(access.owner, "root");
        EXPECT_EQ(access.gid, c.gid);
        EXPECT_EQ(access.group, getgrgid(c.gid)->gr_name);
        EXPECT_EQ(access.mode, c.mode);
    }
    CComPort port;
    EXPECT_FALSE(OpenMeter(port, &owner, dir.filePath(QStringLiteral("missing"))).Ok());
    EXPECT_FALSE(port.LastOpenDeviceAccess().known);
}

// What the port really sets, read back from the pty (a pty keeps the speed, the flow control
// and the raw input; it always reports 8 data bits and no parity, whatever was asked).
TEST_F(ComPortOpen, TheMeterLineIsRawNineSixHundredEightNOneWithoutFlowControl) {
    CComPort port;
    ASSERT_TRUE(OpenMeterLine(port, &owner, slave));
    const int fd = open(slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    close(fd);
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), 0u) << "no parity";
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u) << "one stop bit";
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << "no RTS/CTS";
    EXPECT_NE(t.c_cflag & CREAD, 0u) << "receiver on";
    EXPECT_NE(t.c_cflag & CLOCAL, 0u) << "modem status lines ignored";
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u) << "no XON/XOFF";
    // Raw input: no line editing, echo, signals, CR/NL translation, stripping or parity marks.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK | BRKINT), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST_F(ComPortOpen, AFailedConfigurationStepIsReportedAndLeavesThePortOpen) {
    const LineSettings cases[] = {
        {12345, 'N', 8, 1}, {9600, 'X', 8, 1}, {9600, 'N', 9, 1},
        {9600, 'N', 4, 1},  {9600, 'N', 8, 3},
    };
    for (const LineSettings& c : cases) {
        SCOPED_TRACE(testing::Message() << c.baud << c.parity << c.dataBits << c.stopBits);
        RecordingOwner reported;
        CComPort port;
        EXPECT_TRUE(port.Open(&reported, slave.toStdString(), c).Ok());
        EXPECT_TRUE(port.IsOpen());
        ASSERT_TRUE(WaitUntil([&] { return !reported.errors.empty(); }));
        SpinFor(20ms);
        ASSERT_EQ(reported.errors.size(), 1u);
        EXPECT_STREQ(reported.errors[0].operation, "BuildCommDCB()");
        EXPECT_EQ(reported.errors[0].systemError, EINVAL);
        EXPECT_FALSE(reported.wrongThread);
    }

    // The port still works after the report.
    CComPort port;
    ASSERT_TRUE(port.Open(&owner, slave.toStdString(), LineSettings{9600, 'X', 8, 1}).Ok());
    ASSERT_TRUE(port.StartMonitoring());
    port.Write("?\r");
    EXPECT_TRUE(WaitUntil([&] { return owner.received == "?"; }));
}

TEST_F(ComPortOpen, APseudoTerminalWithoutModemLinesOpensWithoutAnError) {
    CComPort port;
    ASSERT_TRUE(OpenMeterLine(port, &owner, slave));
    SpinFor(50ms);
    EXPECT_TRUE(owner.errors.empty());
}

TEST_F(ComPortOpen, AnErrorOfAnOpenOnAWorkerReachesTheOwnersThread) {
    CComPort port;
    bool opened = false;
    std::thread worker(
        [&] { opened = port.Open(&owner, slave.toStdString(), LineSettings{12345}).Ok(); });
    worker.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(owner.errors.empty()) << "nothing is delivered on the worker";
    ASSERT_TRUE(WaitUntil([&] { return !owner.errors.empty(); }));
    EXPECT_EQ(owner.errors.size(), 1u);
    EXPECT_FALSE(owner.wrongThread);
    EXPECT_STREQ(owner.errors[0].operation, "BuildCommDCB()");
}

} // namespace
