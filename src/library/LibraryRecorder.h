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
// Writing: rows wait in memory for at most kFlushDelayMs, then go to the library in one
// transaction; Flush() writes at once (the end of a download, the link going down, before a
// delete command, closing the program). A write that fails keeps everything waiting for the
// next attempt and is reported once (WriteFailed) until a write works again (WriteRecovered).
//
// Thread ownership: UI thread only (it follows a Qt model).
#include "base/Outcome.h"
#include "library/ResultsLibrary.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class CRecordStore;

namespace library {

class CLibraryRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlushDelayMs = 200;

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

    // Writes what waits, in one transaction.
    Outcome Flush();
    // Before a delete command removes these rows (store indexes) from the list and the meter:
    // writes what waits and marks the rows' records deleted in the meter, in one transaction.
    // Failure: nothing was marked, and the command must not be sent.
    Outcome FlushBeforeDelete(std::span<const int> rows);

    // The library id of a row's record; nothing while it waits or when the row is no record.
    std::optional<qint64> RecordId(int row) const;
    // Rows and edits waiting to be written.
    int PendingCount() const;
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

    void CatchUp(const std::shared_ptr<Session>& session);
    void TakeRow(int row, const std::shared_ptr<Session>& session, std::shared_ptr<Slot>* slot);
    void ScheduleFlush();
    Outcome Write(std::span<const int> deletedRows);
    Outcome Report(Outcome outcome);
    std::shared_ptr<Session> NewSession(SourceKind kind, const QString& portOrPath);

    void OnRowsInserted(int first, int last);
    void OnRowsAboutToBeRemoved(int first, int last);
    void OnModelAboutToBeReset();
    void OnModelReset();
    void OnDataChanged(int firstRow, int lastRow, int firstCol, int lastCol);

    CResultsLibrary& m_library;
    CRecordStore& m_store;
    std::vector<std::shared_ptr<Slot>> m_rows; // one per store row, in store order
    int m_nEmptySlots = 0;                     // slots of rows inserted in the middle, not taken
    std::vector<std::shared_ptr<Slot>> m_pending;
    struct Edit {
        std::shared_ptr<Slot> slot;
        int column;
        QByteArray text;
    };
    std::vector<Edit> m_edits;
    std::shared_ptr<Session> m_download;
    std::shared_ptr<Session> m_realTime;
    std::shared_ptr<Session> m_last; // where rows nobody told of come from
    QTimer m_flushTimer;
    bool m_bFailing = false;
};

} // namespace library
