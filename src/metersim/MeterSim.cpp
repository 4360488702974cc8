#include "metersim/MeterSim.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace metersim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kWriteChunk = 4096;
constexpr qsizetype kMaxLine = 4096; // a line without CR longer than this is dropped

void MakeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        (void)tcsetattr(fd, TCSANOW, &t);
    }
}

QString ReadLink(const QString& path) {
    char target[PATH_MAX];
    const ssize_t n = readlink(path.toLocal8Bit().constData(), target, sizeof target - 1);
    return n < 0 ? QString() : QString::fromLocal8Bit(target, n);
}

} // namespace

struct MeterSimulator::Impl {
    explicit Impl(Options o)
        : options(std::move(o)),
          records(MakeRecords(options.records, options.seed, options.emptySlots, options.testDates,
                              options.spread)) {}

    const Options options;

    mutable std::mutex mutex;
    std::vector<StoredRecord> records;
    int master = -1;
    int slave = -1; // kept open so that the master never sees a hang-up of its own
    int wakeFd = -1;
    QString slavePath;
    std::thread thread;
    bool running = false;
    bool stopRequested = false;
    bool vanished = false;

    struct Chunk {
        QByteArray bytes;
        qsizetype offset = 0;
        Clock::time_point notBefore;
    };
    std::deque<Chunk> output;
    std::uint64_t bytesWritten = 0;
    std::uint64_t bytesReceived = 0;
    std::vector<QByteArray> commands;
    int probes = 0;
    QByteArray line; // thread only

    void Wake() const {
        if (wakeFd >= 0)
            (void)eventfd_write(wakeFd, 1);
    }
    void Run();
    void OnBytes(const char* data, std::size_t size); // under mutex
    void OnCommand(const QByteArray& command);        // under mutex
    void Queue(std::vector<QByteArray> replies);      // under mutex
    void CloseLocked();
    void Unlink();
};

void MeterSimulator::Impl::Queue(std::vector<QByteArray> replies) {
    const Clock::time_point at = Clock::now() + std::chrono::milliseconds(options.replyDelayMs);
    bool first = true;
    for (QByteArray& r : replies) {
        Chunk c;
        c.bytes = std::move(r);
        c.notBefore = first ? at : Clock::time_point{};
        first = false;
        output.push_back(std::move(c));
    }
}

void MeterSimulator::Impl::OnCommand(const QByteArray& command) {
    commands.push_back(command);
    if (options.silent)
        return;
    std::vector<QByteArray> replies;
    if (command == "?") {
        ++probes;
        if (options.answerProbe <= 0 || probes == options.answerProbe)
            replies.push_back("?");
    } else if (command == "H") {
        if (records.empty())
            replies.push_back("H");
        for (const StoredRecord& r : records)
            replies.push_back(RecordReply(r, options.noise));
        if (!records.empty())
            replies.push_back(HistoryEndReply(options.noise));
    } else if (command == "E A") {
        records.clear();
        replies.push_back("E");
    } else if (command.startsWith("E ") && command.size() > 2) {
        bool ok = false;
        const QByteArray digits = command.mid(2);
        const long long position = digits.toLongLong(&ok);
        bool allDigits = true;
        for (char ch : digits)
            allDigits = allDigits && ch >= '0' && ch <= '9';
        if (ok && allDigits) {
            if (position >= 0 && position < static_cast<long long>(records.size()))
                records.erase(records.begin() + static_cast<std::ptrdiff_t>(position));
            replies.push_back("E");
        }
    } else if (command.startsWith("T")) {
        replies.push_back(ClockReply(IsWellFormedClockCommand(command), options.noise));
    }
    Queue(std::move(replies));
}

void MeterSimulator::Impl::OnBytes(const char* data, std::size_t size) {
    bytesReceived += size;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\r') {
            OnCommand(line);
            line.clear();
        } else if (line.size() < kMaxLine) {
            line.append(data[i]);
        }
    }
}

void MeterSimulator::Impl::CloseLocked() {
    if (master >= 0)
        close(master);
    if (slave >= 0)
        close(slave);
    master = slave = -1;
}

void MeterSimulator::Impl::Unlink() {
    // Only our own link: a newer simulator may have taken the path over.
    if (!options.linkPath.isEmpty() && !slavePath.isEmpty() &&
        ReadLink(options.linkPath) == slavePath)
        (void)unlink(options.linkPath.toLocal8Bit().constData());
}

void MeterSimulator::Impl::Run() {
    char in[4096];
    char out[kWriteChunk];
    Clock::time_point nextByte{};
    int fd;
    {
        std::lock_guard lock(mutex);
        fd = master;
    }
    for (;;) {
        bool wantWrite = false;
        bool timed = false;
        std::chrono::microseconds wait{0};
        {
            std::lock_guard lock(mutex);
            if (stopRequested)
                break;
            if (!output.empty()) {
                const Clock::time_point now = Clock::now();
                const Clock::time_point due = std::max(output.front().notBefore, nextByte);
                if (due <= now) {
                    wantWrite = true;
                } else {
                    timed = true;
                    wait = std::chrono::ceil<std::chrono::microseconds>(due - now);
                }
            }
        }
        pollfd fds[2] = {{wakeFd, POLLIN, 0},
                         {fd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0}};
        timespec ts{};
        if (timed) {
            ts.tv_sec = static_cast<time_t>(wait.count() / 1000000);
            ts.tv_nsec = static_cast<long>((wait.count() % 1000000) * 1000);
        }
        if (ppoll(fds, 2, timed ? &ts : nullptr, nullptr) < 0 && errno != EINTR)
            break;
        if (fds[0].revents) {
            eventfd_t v;
            (void)eventfd_read(wakeFd, &v);
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = read(fd, in, sizeof in);
            if (n > 0) {
                std::lock_guard lock(mutex);
                OnBytes(in, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                break; // the pseudo-terminal is gone
            }
        }
        if (wantWrite && (fds[1].revents & POLLOUT)) {
            std::size_t n = 0;
            {
                std::lock_guard lock(mutex);
                if (output.empty())
                    continue;
                const Chunk& c = output.front();
                n = static_cast<std::size_t>(c.bytes.size() - c.offset);
                if (options.byteDelayUs > 0)
                    n = std::min<std::size_t>(n, 1);
                n = std::min(n, kWriteChunk);
                if (options.vanishAfterBytes >= 0)
                    n = static_cast<std::size_t>(std::min<std::int64_t>(
                        static_cast<std::int64_t>(n),
                        options.vanishAfterBytes - static_cast<std::int64_t>(bytesWritten)));
                std::copy_n(c.bytes.constData() + c.offset, n, out);
            }
            ssize_t written = 0;
            if (n > 0) {
                written = write(fd, out, n);
                if (written < 0 && errno != EAGAIN && errno != EINTR)
                    break;
            }
            std::lock_guard lock(mutex);
            if (written > 0) {
                bytesWritten += static_cast<std::uint64_t>(written);
                Chunk& c = output.front();
                c.offset += written;
                if (c.offset >= c.bytes.size())
                    output.pop_front();
                if (output.empty() && options.stampDrained) {
                    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch());
                    std::printf("drained %llu %lld\n",
                                static_cast<unsigned long long>(bytesWritten),
                                static_cast<long long>(now.count()));
                    std::fflush(stdout);
                }
                if (options.byteDelayUs > 0)
                    nextByte = Clock::now() + std::chrono::microseconds(options.byteDelayUs);
            }
            if (options.vanishAfterBytes >= 0 &&
                static_cast<std::int64_t>(bytesWritten) >= options.vanishAfterBytes) {
                // The adapter is pulled: the master goes, the link with it.
                CloseLocked();
                Unlink();
                output.clear();
                vanished = true;
                break;
            }
        }
    }
}

MeterSimulator::MeterSimulator(Options options) : d(std::make_unique<Impl>(std::move(options))) {}

MeterSimulator::~MeterSimulator() {
    Stop();
}

bool MeterSimulator::Start(QString* error) {
    auto fail = [error](const QString& what) {
        if (error)
            *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
        return false;
    };
    std::lock_guard lock(d->mutex);
    if (d->running) {
        if (error)
            *error = QStringLiteral("already running");
        return false;
    }
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return fail(QStringLiteral("openpty"));
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) {
        close(master);
        close(slave);
        return fail(QStringLiteral("ptsname"));
    }
    (void)fcntl(master, F_SETFD, FD_CLOEXEC);
    (void)fcntl(slave, F_SETFD, FD_CLOEXEC);
    (void)fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    MakeRaw(slave);
    MakeRaw(master);
    if (d->wakeFd < 0)
        d->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->wakeFd < 0) {
        close(master);
        close(slave);
        return fail(QStringLiteral("eventfd"));
    }

    const QString slavePath = QString::fromLocal8Bit(name);
    if (!d->options.linkPath.isEmpty()) {
        // A new name first, then rename over the old link: the path never dangles half-made.
        const QByteArray link = d->options.linkPath.toLocal8Bit();
        const QByteArray temp = link + ".new-" + QByteArray::number(getpid());
        (void)unlink(temp.constData());
        if (symlink(name, temp.constData()) != 0 ||
            rename(temp.constData(), link.constData()) != 0) {
            (void)unlink(temp.constData());
            close(master);
            close(slave);
            return fail(QStringLiteral("link ") + d->options.linkPath);
        }
    }

    d->master = master;
    d->slave = slave;
    d->slavePath = slavePath;
    d->output.clear();
    d->line.clear();
    d->bytesWritten = d->bytesReceived = 0;
    d->commands.clear();
    d->probes = 0;
    d->stopRequested = false;
    d->vanished = false;
    try {
        d->thread = std::thread(&Impl::Run, d.get());
    } catch (const std::system_error&) {
        d->CloseLocked();
        d->Unlink();
        if (error)
            *error = QStringLiteral("cannot start the simulator thread");
        return false;
    }
    d->running = true;
    return true;
}

void MeterSimulator::Stop() {
    std::thread thread;
    {
        std::lock_guard lock(d->mutex);
        if (!d->running)
            return;
        d->stopRequested = true;
        d->Wake();
        thread = std::move(d->thread);
    }
    thread.join();
    std::lock_guard lock(d->mutex);
    d->CloseLocked();
    d->Unlink();
    d->running = false;
}

bool MeterSimulator::Restart(QString* error) {
    Stop();
    return Start(error);
}

bool MeterSimulator::IsRunning() const {
    std::lock_guard lock(d->mutex);
    return d->running && !d->vanished;
}

bool MeterSimulator::HasVanished() const {
    std::lock_guard lock(d->mutex);
    return d->vanished;
}

QString MeterSimulator::PortPath() const {
    std::lock_guard lock(d->mutex);
    return d->options.linkPath.isEmpty() ? d->slavePath : d->options.linkPath;
}

QString MeterSimulator::SlavePath() const {
    std::lock_guard lock(d->mutex);
    return d->slavePath;
}

std::vector<QByteArray> MeterSimulator::HistoryReplies() const {
    std::lock_guard lock(d->mutex);
    if (d->records.empty())
        return {QByteArray("H")};
    std::vector<QByteArray> replies;
    replies.reserve(d->records.size() + 1);
    for (const StoredRecord& r : d->records)
        replies.push_back(RecordReply(r, d->options.noise));
    replies.push_back(HistoryEndReply(d->options.noise));
    return replies;
}

std::vector<QByteArray> MeterSimulator::RecordTexts() const {
    std::lock_guard lock(d->mutex);
    std::vector<QByteArray> texts;
    texts.reserve(d->records.size());
    for (const StoredRecord& r : d->records)
        texts.push_back(RecordReply(r, d->options.noise));
    return texts;
}

std::vector<StoredRecord> MeterSimulator::Records() const {
    std::lock_guard lock(d->mutex);
    return d->records;
}

void MeterSimulator::Send(const QByteArray& bytes) {
    std::lock_guard lock(d->mutex);
    if (!d->running || d->vanished || bytes.isEmpty())
        return;
    Impl::Chunk c;
    c.bytes = bytes;
    d->output.push_back(std::move(c));
    d->Wake();
}

std::uint64_t MeterSimulator::BytesWritten() const {
    std::lock_guard lock(d->mutex);
    return d->bytesWritten;
}

std::uint64_t MeterSimulator::BytesReceived() const {
    std::lock_guard lock(d->mutex);
    return d->bytesReceived;
}

int MeterSimulator::CommandsReceived() const {
    std::lock_guard lock(d->mutex);
    return static_cast<int>(d->commands.size());
}

QByteArray MeterSimulator::LastCommand() const {
    std::lock_guard lock(d->mutex);
    return d->commands.empty() ? QByteArray() : d->commands.back();
}

std::vector<QByteArray> MeterSimulator::Commands() const {
    std::lock_guard lock(d->mutex);
    return d->commands;
}

std::size_t MeterSimulator::PendingOutput() const {
    std::lock_guard lock(d->mutex);
    std::size_t n = 0;
    for (const Impl::Chunk& c : d->output)
        n += static_cast<std::size_t>(c.bytes.size() - c.offset);
    return n;
}

} // namespace metersim
