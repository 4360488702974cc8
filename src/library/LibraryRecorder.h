#pragma once
// The recorder: keeps in the results library every record that reaches the text page's record
// store, as it arrives, with where it came from. It follows the store row by row (a slot per
// row), so that an edit of a row's No. or Description updates the stored record and a delete
// command can name the records it removes.
//
// The program tells it where new rows come from: after each parsed reply (the meter: history or
// real-time readings), after a data file was opened, after rows were taken from the library
// itself. Rows it was not told of (another path that adds rows) are taken as coming from where
// the last rows came from. Rows of other layouts than the six record columns (system parameter
// files) are never stored.
//
// Writing: rows wait in memory for at most kFlushDelayMs, then go to the library in
// transactions of at most kBatchRecords records, so that no other writer (a second program, a
// second download) waits long for the lock; Flush() writes at once (the end of a download, the
// link going down, before a delete command, closing the program). A batch that meets a locked
// library is tried again up to kWriteAttempts times (each waits the library's busy timeout). A
// write that fails keeps everything waiting for the next attempt and is reported once
// (WriteFailed) until a write works again (WriteRecovered). A library that could not be opened
// or was read-only is opened again before the next attempt, so that it recovers once the cause
// is mended. The recorder keeps no copy of what the store holds: a waiting row is read from the
// store when it is written (a row that leaves the store first keeps its cells until then); a
// stored row is its id.
//
// Deletes in the meter: FlushBeforeDelete writes what waits and marks the removed rows'
// records "delete requested" in a commit synced to the disk, before the command is sent;
// DeleteConfirmed marks them "deleted in the meter" when the meter's reply comes. Only rows that
// came from the meter (on the port named) are marked.
//
// Thread ownership: UI thread only (it follows a Qt model).
#include "base/Outcome.h"
#include "library/ResultsLibrary.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

class CRecordStore;

namespace library {

class CLibraryRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlushDelayMs = 200;
    static constexpr int kBatchRecords = 2000;
    static constexpr int kWriteAttempts = 3;

    // Both must outlive the recorder. The library may be closed (then nothing is stored, every
    // Flush fails and says why).
    CLibraryRecorder(CResultsLibrary& library, CRecordStore& store, QObject* parent = nullptr);
    ~CLibraryRecorder() override;

    // A history download was asked of the meter on this port: the next history rows belong to it.
    void BeginDownload(const QString& port);
    // New rows came from the meter (history rows while history is read, else real-time readings).
    void RecordMeterRows(bool history, const QString& port);
    // New rows came from the data file at path.
    void RecordFileRows(const QString& path);
    // The rows from `firstRow` on are these library records (shown in the text page from the
    // library); they are not stored again.
    void AdoptLibraryRows(int firstRow, std::span<const qint64> ids);
    // The link went down: the real-time readings that follow are a new source; writes at once.
    void LinkDown();

    // Writes what waits.
    Outcome Flush();
    // Takes every row of the store first (also rows not told of yet, as coming from where the
    // last rows came from), then writes: before the program ends (a signal, closing).
    Outcome FlushAll();
    // Before a delete command removes these rows (store indexes) from the list and the meter:
    // writes what waits and marks the records of the rows that came from the meter (on `port`,
    // when given) "delete requested", synced to the disk. Failure: nothing was marked, and the
    // command must not be sent.
    Outcome FlushBeforeDelete(std::span<const int> rows, const QString& port = QString());
    // The meter confirmed the delete command: the records of the last FlushBeforeDelete are
    // "deleted in the meter". Without a reply (a lost link) they stay "delete requested".
    Outcome DeleteConfirmed();
    // The records marked by the last FlushBeforeDelete (waiting for the meter's reply).
    const std::vector<qint64>& RequestedDeletes() const { return m_requested; }
    // Whether a history download from the meter on `port` reached the list since `since`.
    bool DownloadedSince(const QString& port, const QDateTime& since) const;

    // The library id of a row's record; nothing while it waits or when the row is no record.
    std::optional<qint64> RecordId(int row) const;
    // Rows and edits waiting to be written.
    int PendingCount() const;
    // Records (rows) waiting to be written: what is lost if the program ends now.
    int PendingRecords() const;
    // The last write failed.
    bool Failing() const { return m_bFailing; }

Q_SIGNALS:
    void WriteFailed(const Outcome& outcome);
    void WriteRecovered();
    // Records were written (the library window refreshes).
    void Written();

private:
    struct Session;
    struct Slot;

    struct Pending;

    void CatchUp(const std::shared_ptr<Session>& session);
    void TakeRow(const std::shared_ptr<Session>& session, Slot** slot);
    void ScheduleFlush();
    Outcome Write(std::span<const int> deletedRows, const QString& port);
    Outcome WriteRecords(size_t first, size_t count,
                         const std::unordered_map<const Slot*, int>& rowOf);
    Pending* PendingOf(const Slot* slot);
    Slot* NewSlot();
    void DropUnusedSlots();
    void SaveCells(int row);
    void SaveAllCells();
    Outcome WriteEditsAndMarks(std::span<const int> deletedRows, const QString& port);
    template <typename Fn> Outcome Attempt(Fn&& fn);
    Outcome Report(Outcome outcome);
    quint32 SessionIndex(const std::shared_ptr<Session>& session);
    std::shared_ptr<Session> NewSession(SourceKind kind, const QString& portOrPath);

    void OnRowsInserted(int first, int last);
    void OnRowsAboutToBeRemoved(int first, int last);
    void OnModelAboutToBeReset();
    void OnModelReset();
    void OnDataChanged(int firstRow, int lastRow, int firstCol, int lastCol);

    CResultsLibrary& m_library;
    CRecordStore& m_store;
    // The slots live in m_slots (stable addresses); m_rows, m_pending and m_edits point at
    // them. A removed row's slot stays until nothing points at slots (after a reset).
    std::deque<Slot> m_slots;
    std::vector<Slot*> m_rows; // one per store row, in store order
    int m_nEmptySlots = 0;     // slots of rows inserted in the middle, not taken
    std::vector<Pending> m_pending;
    std::vector<std::shared_ptr<Session>> m_sessions; // where rows came from; a slot's index
    struct Edit {
        Slot* slot = nullptr;
        int column;
        QByteArray text;
    };
    std::vector<Edit> m_edits;
    std::shared_ptr<Session> m_download;
    std::shared_ptr<Session> m_realTime;
    std::shared_ptr<Session> m_last; // where rows nobody told of come from
    std::vector<qint64> m_requested; // marked "delete requested", waiting for the meter
    bool m_bConfirmWaiting = false;  // the meter confirmed; the marks wait to be written
    QString m_device;                // the library's device id the ids belong to
    QTimer m_flushTimer;
    bool m_bFailing = false;
};

} // namespace library
