#include "serial/SerialDevice.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace serial {
namespace {

FailureKind ErrorOfOpen(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
        return FailureKind::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return FailureKind::PermissionDenied;
    case EBUSY:
    case EAGAIN:
        return FailureKind::Busy;
    case EISDIR:
        return FailureKind::NotSerialDevice;
    default:
        return FailureKind::Io;
    }
}

std::string GroupName(gid_t gid) {
    std::vector<char> buffer(1024);
    group entry{};
    group* found = nullptr;
    for (;;) {
        const int rc = getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        break;
    }
    if (found && found->gr_name)
        return found->gr_name;
    return std::to_string(gid);
}

std::string UserName(uid_t uid) {
    std::vector<char> buffer(1024);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        const int rc = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        break;
    }
    if (found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

DeviceAccess AccessOf(const struct stat& st) {
    DeviceAccess access;
    access.known = true;
    access.owner = UserName(st.st_uid);
    access.group = GroupName(st.st_gid);
    access.gid = st.st_gid;
    access.mode = st.st_mode & 07777;
    return access;
}

DeviceOpenResult Failed(FailureKind error, int e) {
    DeviceOpenResult r;
    r.error = error;
    r.errorNumber = e;
    return r;
}

speed_t SpeedOf(int baud) {
    switch (baud) {
    case 50:
        return B50;
    case 75:
        return B75;
    case 110:
        return B110;
    case 134:
        return B134;
    case 150:
        return B150;
    case 200:
        return B200;
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 1800:
        return B1800;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return B0;
    }
}

// Builds the raw line definition of the given settings into t; false for settings the line
// cannot take.
bool BuildLine(termios& t, const LineSettings& line) {
    const speed_t speed = SpeedOf(line.baud);
    if (speed == B0)
        return false;
    cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    switch (line.dataBits) {
    case 5:
        t.c_cflag |= CS5;
        break;
    case 6:
        t.c_cflag |= CS6;
        break;
    case 7:
        t.c_cflag |= CS7;
        break;
    case 8:
        t.c_cflag |= CS8;
        break;
    default:
        return false;
    }
    switch (line.parity) {
    case 'N':
    case 'n':
        break;
    case 'E':
    case 'e':
        t.c_cflag |= PARENB;
        break;
    case 'O':
    case 'o':
        t.c_cflag |= PARENB | PARODD;
        break;
    case 'M':
    case 'm':
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case 'S':
    case 's':
        t.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        return false;
    }
    switch (line.stopBits) {
    case 1:
        break;
    case 2:
        t.c_cflag |= CSTOPB;
        break;
    default:
        return false;
    }
    // Reads return what is there; the descriptor is non-blocking and driven by poll().
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return cfsetispeed(&t, speed) == 0 && cfsetospeed(&t, speed) == 0;
}

} // namespace

DeviceOpenResult OpenDevice(const std::string& path) {
    const std::string& native = path;
    if (native.empty() || native.find('\0') != std::string::npos)
        return Failed(FailureKind::NotFound, ENOENT);

    // Look before opening: opening a FIFO or some other special file can have effects of its own.
    struct stat st {};
    if (stat(native.c_str(), &st) != 0)
        return Failed(ErrorOfOpen(errno), errno);
    const DeviceAccess access = AccessOf(st);
    if (!S_ISCHR(st.st_mode)) {
        DeviceOpenResult r = Failed(FailureKind::NotSerialDevice, ENOTTY);
        r.access = access;
        return r;
    }

    int fd;
    do {
        fd = open(native.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int e = errno;
        DeviceOpenResult r = Failed(ErrorOfOpen(e), e);
        r.access = access;
        return r;
    }

    termios probe{};
    if (tcgetattr(fd, &probe) != 0) {
        const int e = errno;
        close(fd);
        DeviceOpenResult r =
            Failed(e == ENOTTY || e == EINVAL ? FailureKind::NotSerialDevice : FailureKind::Io, e);
        r.access = access;
        return r;
    }

    // The lock tells programs that honour it (and every user, root included) that the port is
    // taken; TIOCEXCL refuses further opens by everyone but root.
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int e = errno;
        close(fd);
        DeviceOpenResult r = Failed(e == EWOULDBLOCK ? FailureKind::Busy : FailureKind::Io, e);
        r.access = access;
        return r;
    }
    (void)ioctl(fd, TIOCEXCL);

    DeviceOpenResult r;
    r.fd = fd;
    r.access = access;
    return r;
}

ConfigureResult SetTimeouts(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return {"SetCommTimeouts()", errno};
    return {};
}

ConfigureResult ConfigureLine(int fd, const LineSettings& line) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return {"GetCommState()", errno};
    if (!BuildLine(t, line))
        return {"BuildCommDCB()", EINVAL};
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        return {"SetCommState()", errno};

    int rts = TIOCM_RTS;
    if (ioctl(fd, TIOCMBIS, &rts) != 0 && errno != ENOTTY && errno != EINVAL)
        return {"SetCommState()", errno};
    return {};
}

void Purge(int fd) {
    (void)tcflush(fd, TCIOFLUSH);
}

void CloseDevice(int fd) {
    if (fd < 0)
        return;
    (void)tcflush(fd, TCOFLUSH);
    (void)ioctl(fd, TIOCNXCL);
    (void)close(fd);
}

} // namespace serial

std::string SystemErrorText(int errorNumber) {
    char buffer[256];
    buffer[0] = '\0';
    // The GNU variant returns the text (maybe not in buffer); the XSI one fills buffer.
    auto pick = [&](auto rc) -> const char* {
        if constexpr (std::is_same_v<decltype(rc), char*>)
            return rc ? rc : buffer;
        else
            return buffer;
    };
    const char* text = pick(strerror_r(errorNumber, buffer, sizeof buffer));
    return text;
}
