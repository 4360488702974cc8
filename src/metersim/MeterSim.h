#pragma once
// A simulated meter on a pseudo-terminal, for tests, benchmarks and demos.
//
// Thread ownership: the simulator runs its own thread, which alone reads and writes the
// pseudo-terminal's master side. Every public call may come from any thread; the state they share
// with that thread is guarded by one mutex, and a wake-up descriptor tells the thread of changes.
//
// The meter's side of the protocol: "?\r" -> "?"; "H\r" -> every stored record's text, then the
// end text, or the single byte "H" when none is stored; "E A\r" deletes all and "E nnnn\r" the
// record at that position, both answered "E"; "T yy/mm/dd hh:mm:ss\r" -> "设置成功$", or
// "设置失败$" when malformed. Anything else is counted and not answered.
#include "metersim/MeterRecords.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace metersim {

struct Options {
    int records = 3;                    // stored records at start
    std::uint32_t seed = 1;             // the records follow from it
    std::vector<int> emptySlots;        // positions holding an empty slot ("00/00/00" time)
    std::optional<DateRange> testDates; // the days the records were tested (unset: 2010 .. 2029)
    PowerSpread spread = PowerSpread::Uniform; // how the records' powers are spread
    int byteDelayUs = 0;                // pause after every byte sent; 0 = as fast as the pty takes
    int answerProbe = 0;                // 0: answer every probe; k: only the k-th since start
    int replyDelayMs = 0;               // wait this long before every reply
    bool silent = false;                // receive and count, never answer
    std::int64_t vanishAfterBytes = -1; // close the master after this many bytes sent (-1: never)
    bool noise = false;                 // two zero bytes and a GBK lead byte before "$" in texts
    QString linkPath;                   // symlink to the slave, replaced atomically at every start
    // Print "drained <bytes sent> <Unix time in microseconds>" on standard output whenever the
    // last queued byte has been written (the benchmarks' time of the meter's last byte).
    bool stampDrained = false;
};

class MeterSimulator {
public:
    explicit MeterSimulator(Options options = {});
    ~MeterSimulator();
    MeterSimulator(const MeterSimulator&) = delete;
    MeterSimulator& operator=(const MeterSimulator&) = delete;

    // Opens a new pseudo-terminal (raw on both sides), links linkPath to it and starts the thread.
    bool Start(QString* error = nullptr);
    // Closes the master (the port hangs up), removes the link and ends the thread.
    void Stop();
    // Stop, then Start: a new pseudo-terminal at the same link path; the records are kept.
    bool Restart(QString* error = nullptr);
    bool IsRunning() const;
    // True once the master was closed by vanishAfterBytes.
    bool HasVanished() const;

    // The path a program opens: the link when one was asked for, else the slave device.
    QString PortPath() const;
    QString SlavePath() const;

    // The exact texts "H\r" would bring now, in order: each stored record's text and the end
    // text, or the single "H" when none is stored.
    std::vector<QByteArray> HistoryReplies() const;
    // The exact text of each stored record, in order.
    std::vector<QByteArray> RecordTexts() const;
    std::vector<StoredRecord> Records() const;

    // Sends bytes without being asked (noise on the line, a stream for benchmarks).
    void Send(const QByteArray& bytes);

    // Counters since the last Start.
    std::uint64_t BytesWritten() const;
    std::uint64_t BytesReceived() const;
    int CommandsReceived() const;
    QByteArray LastCommand() const; // without its CR
    std::vector<QByteArray> Commands() const;
    // Bytes queued to be sent and not yet written.
    std::size_t PendingOutput() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace metersim
