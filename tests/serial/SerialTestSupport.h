#pragma once
// Helpers of the serial port tests: an owner that records what reaches it, waits that keep the
// test thread's event loop turning, openers (also as an unprivileged user), the simulated meter's
// options and joined byte runs.
#include "link/QtPortContext.h"
#include "serial/CComPort.h"

#include <MeterSim.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace serialtest {

using namespace std::chrono_literals;

// Records every byte, error and failure on the thread of its context object (the test thread).
class RecordingOwner : public IComPortOwner {
public:
    RecordingOwner()
        : context(std::make_unique<QObject>()),
          portContext(std::make_unique<QtPortContext>(context.get())) {}
    void OnSerialByte(unsigned char byte) override {
        wrongThread = wrongThread || QThread::currentThread() != context->thread();
        received.append(static_cast<char>(byte));
        if (afterFailure)
            bytesAfterFailure++;
        if (onByte)
            onByte(byte);
    }
    void OnPortError(const PortError& error) override {
        wrongThread = wrongThread || QThread::currentThread() != context->thread();
        errors.push_back(error);
        errorsAfterBytes.push_back(received.size());
    }
    void OnPortFailure() override {
        wrongThread = wrongThread || QThread::currentThread() != context->thread();
        ++failures;
        afterFailure = true;
    }
    serial::PortEventContext* PortEventContext() override { return portContext.get(); }

    std::unique_ptr<QObject> context; // its destruction ends the context
    std::unique_ptr<QtPortContext> portContext;
    QByteArray received;
    std::vector<PortError> errors;
    std::vector<qsizetype> errorsAfterBytes; // bytes received before each error
    int failures = 0;
    bool afterFailure = false;
    int bytesAfterFailure = 0;
    bool wrongThread = false;
    std::function<void(unsigned char)> onByte;
};

// Turns the event loop until pred holds or the time is up (generous: a loaded machine and the
// sanitizers are slow). Returns pred's last value.
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 20s);
// Turns the event loop for the given time (to see that nothing more arrives).
void SpinFor(std::chrono::milliseconds time);

// Opens with the line settings of the meter.
PortOpenResult OpenMeter(CComPort& port, IComPortOwner* owner, const QString& path);
bool OpenMeterLine(CComPort& port, IComPortOwner* owner, const QString& path);

// The simulated meter with this many records, made from this seed.
metersim::Options Records(int records, std::uint32_t seed = 1);
// The parts one after another.
QByteArray Joined(const std::vector<QByteArray>& parts);

// The result of an open tried in a child process that runs as the user "nobody".
struct ChildOpen {
    bool opened = false;
    FailureKind error = FailureKind::None;
    QString group;
};
// Empty when the child could not become "nobody" (the test is then skipped).
std::optional<ChildOpen> OpenAsNobody(const QString& path);
bool CanBecomeNobody();

// Holds flock(LOCK_EX) on the path in a child process until released or destroyed.
class ForeignLock {
public:
    explicit ForeignLock(const QString& path);
    ~ForeignLock();
    bool Held() const { return m_held; }

private:
    int m_pid = -1;
    int m_release = -1;
    bool m_held = false;
};

// A program started with fork and exec (not QProcess: the thread sanitizer cannot follow the way
// it starts children). Its standard output and error come through one pipe.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // extraEnv: "NAME=value" entries added to this process's environment.
    bool Start(const QString& program, const QStringList& args, const QStringList& extraEnv = {});
    // The next line of output (without its end), or empty when none came in time.
    QByteArray ReadLine(std::chrono::milliseconds timeout = 20s);
    void Signal(int sig);
    // Waits for the end; false when it did not end in time (it is then killed).
    bool Wait(std::chrono::milliseconds timeout = 60s);
    bool ExitedNormally() const { return m_exited; }
    int ExitCode() const { return m_exitCode; }
    QByteArray Output(); // everything read so far, and what is left in the pipe

private:
    void Pump(int timeoutMs);
    int m_pid = -1;
    int m_out = -1;
    QByteArray m_buffer;
    bool m_exited = false;
    int m_exitCode = -1;
};

// Descriptors of this process that refer to the given device path.
int DescriptorsOn(const QString& devicePath);
// CPU time this process has used, in milliseconds.
double ProcessCpuMs();

} // namespace serialtest
