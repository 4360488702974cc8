#include "library/LibraryRecorder.h"

#include "data/RecordStore.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <unordered_map>

namespace library {

// One stretch of rows with a common origin, shared by the slots taken from it. Once the id is set,
// later writes put their records under the same source instead of adding another.
struct CLibraryRecorder::Session {
    Source source;
    qint64 id = 0; // 0 until written
};

// One per row: small (16 bytes), as there is one for every row shown.
struct CLibraryRecorder::Slot {
    qint64 id = 0;        // the record in the library; 0 while it waits
    quint32 session = 0;  // where it came from: 1 + index in m_sessions; 0 not known
    bool record = true;   // false: not a measurement record, never stored
    bool pending = false; // waits in m_pending
};

// A row waiting to be written. Its cells are read from the store when it is written; only a
// row that leaves the store (or whose columns change) before that keeps a copy of them.
struct CLibraryRecorder::Pending {
    Slot* slot = nullptr;
    std::unique_ptr<MeasurementRecord> saved;
    std::shared_ptr<Session> session;
};

CLibraryRecorder::CLibraryRecorder(CResultsLibrary& library, CRecordStore& store, QObject* parent)
    : QObject(parent), m_library(library), m_store(store) {
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { (void)Flush(); });
    connect(&m_store, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { OnRowsInserted(first, last); });
    connect(
        &m_store, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first, int last) { OnRowsAboutToBeRemoved(first, last); });
    connect(&m_store, &QAbstractItemModel::modelAboutToBeReset, this,
            &CLibraryRecorder::OnModelAboutToBeReset);
    connect(&m_store, &QAbstractItemModel::modelReset, this, &CLibraryRecorder::OnModelReset);
    // Waiting rows go without a model signal.
    connect(&m_store, &CRecordStore::RowsAboutToBeCleared, this,
            &CLibraryRecorder::OnModelAboutToBeReset);
    connect(&m_store, &CRecordStore::RowsCleared, this, &CLibraryRecorder::OnModelReset);
    connect(&m_store, &CRecordStore::WaitingRowAboutToBeRemoved, this,
            [this](int row) { OnRowsAboutToBeRemoved(row, row); });
    // Waiting rows are read from the store: a change of its columns makes them keep theirs.
    connect(&m_store, &QAbstractItemModel::columnsAboutToBeRemoved, this,
            [this] { SaveAllCells(); });
    connect(&m_store, &QAbstractItemModel::columnsAboutToBeInserted, this,
            [this] { SaveAllCells(); });
    connect(&m_store, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& tl, const QModelIndex& br) {
                OnDataChanged(tl.row(), br.row(), tl.column(), br.column());
            });
    // Rows of the store before the recorder came are where nobody said.
    CatchUp(nullptr);
}

CLibraryRecorder::~CLibraryRecorder() {
    (void)FlushAll();
}

// Only makes the source in memory. Write adds it to the library together with its first records,
// so a session that brings no rows leaves no trace there.
std::shared_ptr<CLibraryRecorder::Session> CLibraryRecorder::NewSession(SourceKind kind,
                                                                        const QString& where) {
    auto s = std::make_shared<Session>();
    s->source.kind = kind;
    if (kind == SourceKind::DataFile)
        s->source.path = where;
    else
        s->source.port = where;
    s->source.startedAt = QDateTime::currentDateTimeUtc();
    return s;
}

// Always starts a new session, so two downloads from the same port count as two sources.
void CLibraryRecorder::BeginDownload(const QString& port) {
    m_download = NewSession(SourceKind::HistoryDownload, port);
    m_realTime.reset();
}

void CLibraryRecorder::RecordMeterRows(bool history, const QString& port) {
    std::shared_ptr<Session>& session = history ? m_download : m_realTime;
    // Rows continue the current session while the port stays the same; another port, or a session
    // that was reset, starts a new one.
    if (!session || session->source.port != port)
        session = NewSession(history ? SourceKind::HistoryDownload : SourceKind::RealTime, port);
    // Set before CatchUp so that rows which turn up later without an announcement are credited to
    // this source.
    m_last = session;
    CatchUp(session);
}

void CLibraryRecorder::RecordFileRows(const QString& path) {
    // A data file starts a new stretch of real-time readings, too.
    m_realTime.reset();
    m_last = NewSession(SourceKind::DataFile, path);
    CatchUp(m_last);
}

void CLibraryRecorder::AdoptLibraryRows(int firstRow, std::span<const qint64> ids) {
    // Rows before firstRow that nobody told of are taken first.
    if (static_cast<int>(m_rows.size()) < firstRow) {
        const int end = std::min(firstRow, m_store.RowCount());
        while (static_cast<int>(m_rows.size()) < end) {
            Slot* slot = nullptr;
            TakeRow(m_last, &slot);
            m_rows.push_back(slot);
        }
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        const int row = firstRow + static_cast<int>(i);
        if (row >= m_store.RowCount())
            break;
        Slot* slot = NewSlot();
        slot->id = ids[i];
        if (row < static_cast<int>(m_rows.size()))
            m_rows[static_cast<size_t>(row)] = slot;
        else
            m_rows.push_back(slot);
    }
    m_realTime.reset();
    m_last.reset();
}

void CLibraryRecorder::LinkDown() {
    // Waiting slots hold their own pointer to the session, so their source is still there for the
    // flush below.
    m_realTime.reset();
    (void)Flush();
}

quint32 CLibraryRecorder::SessionIndex(const std::shared_ptr<Session>& session) {
    if (m_sessions.empty() || m_sessions.back() != session) {
        const auto it = std::find(m_sessions.begin(), m_sessions.end(), session);
        if (it != m_sessions.end())
            return static_cast<quint32>(it - m_sessions.begin()) + 1;
        m_sessions.push_back(session);
    }
    return static_cast<quint32>(m_sessions.size());
}

void CLibraryRecorder::TakeRow(const std::shared_ptr<Session>& session, Slot** slot) {
    *slot = NewSlot();
    Slot& s = **slot;
    // Only the six record columns are records; rows nobody can place are not stored either.
    if (m_store.ColumnCount() != MEASUREMENT_COLUMNS || !session) {
        s.record = false;
        return;
    }
    Pending p;
    p.session = session;
    p.slot = *slot;
    s.session = SessionIndex(session);
    s.pending = true;
    m_pending.push_back(std::move(p));
}

bool CLibraryRecorder::DownloadedSince(const QString& port, const QDateTime& since) const {
    return std::any_of(m_sessions.begin(), m_sessions.end(),
                       [&](const std::shared_ptr<Session>& s) {
                           return s->source.kind == SourceKind::HistoryDownload &&
                                  s->source.port == port && s->source.startedAt >= since;
                       });
}

void CLibraryRecorder::CatchUp(const std::shared_ptr<Session>& session) {
    const int rows = m_store.RowCount();
    if (m_nEmptySlots > 0) {
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (!m_rows[i])
                TakeRow(session, &m_rows[i]);
        m_nEmptySlots = 0;
    }
    if (static_cast<int>(m_rows.size()) > rows)
        m_rows.resize(static_cast<size_t>(rows)); // rows went without a word
    while (static_cast<int>(m_rows.size()) < rows) {
        Slot* slot = nullptr;
        TakeRow(session, &slot);
        m_rows.push_back(slot);
    }
    ScheduleFlush();
}

void CLibraryRecorder::OnRowsInserted(int first, int last) {
    // The published count includes the new rows. Two rows appended to 8 give first 8 and 10 - 2 =
    // 8, so they are left for CatchUp; two rows inserted at 3 pass the test and open a gap.
    const int count = last - first + 1;
    // Rows appended at the end are announced later than they came (possibly after the next
    // rows of another source); they are taken when the program says where they came from. A
    // row inserted among announced ones moves the rows after it; it is taken the same way.
    if (first < m_store.PublishedRowCount() - count && first < static_cast<int>(m_rows.size())) {
        // Null slots move the later ones to their new row numbers now, while the source is still
        // unknown. The counter spares CatchUp a scan when there are no gaps.
        m_rows.insert(m_rows.begin() + first, static_cast<size_t>(count), nullptr);
        m_nEmptySlots += count;
    }
}

CLibraryRecorder::Slot* CLibraryRecorder::NewSlot() {
    return &m_slots.emplace_back();
}

void CLibraryRecorder::DropUnusedSlots() {
    if (m_rows.empty() && m_pending.empty() && m_edits.empty())
        m_slots.clear();
}

CLibraryRecorder::Pending* CLibraryRecorder::PendingOf(const Slot* slot) {
    // Waiting rows are the last ones taken, mostly.
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it)
        if (it->slot == slot)
            return &*it;
    return nullptr;
}

void CLibraryRecorder::SaveCells(int row) {
    Slot* slot = m_rows[static_cast<size_t>(row)];
    if (!slot || !slot->pending || m_store.ColumnCount() != MEASUREMENT_COLUMNS)
        return;
    Pending* p = PendingOf(slot);
    if (!p || p->saved)
        return;
    MeasurementRecord cells;
    for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
        cells[c] = m_store.CellText(row, c);
    p->saved = std::make_unique<MeasurementRecord>(std::move(cells));
}

void CLibraryRecorder::SaveAllCells() {
    if (m_pending.empty())
        return;
    const int rows = std::min(static_cast<int>(m_rows.size()), m_store.RowCount());
    for (int row = 0; row < rows; ++row)
        SaveCells(row);
}

void CLibraryRecorder::OnRowsAboutToBeRemoved(int first, int last) {
    const int size = static_cast<int>(m_rows.size());
    if (first >= size)
        return;
    const int end = std::min(last + 1, size);
    for (int i = first; i < end; ++i) {
        if (!m_rows[static_cast<size_t>(i)])
            --m_nEmptySlots;
        else if (i < m_store.RowCount())
            SaveCells(i); // a waiting row keeps its cells when it goes
    }
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + end);
}

void CLibraryRecorder::OnModelAboutToBeReset() {
    // Every row still in the store is taken before it goes, and keeps its cells.
    CatchUp(m_last);
    SaveAllCells();
}

void CLibraryRecorder::OnModelReset() {
    m_rows.clear();
    m_nEmptySlots = 0;
    DropUnusedSlots();
}

void CLibraryRecorder::OnDataChanged(int firstRow, int lastRow, int firstCol, int lastCol) {
    for (int col : {static_cast<int>(COL_NO), static_cast<int>(COL_DESCRIPTION)}) {
        if (col < firstCol || col > lastCol)
            continue;
        for (int row = firstRow; row <= lastRow; ++row) {
            if (row < 0 || row >= static_cast<int>(m_rows.size()))
                continue;
            Slot* slot = m_rows[static_cast<size_t>(row)];
            if (!slot || !slot->record || m_store.ColumnCount() != MEASUREMENT_COLUMNS)
                continue;
            const QByteArray text = m_store.CellText(row, col);
            if (slot->pending) {
                // A waiting row is read when it is written; a copy is updated.
                if (Pending* p = PendingOf(slot); p && p->saved)
                    (*p->saved)[col] = text;
            } else {
                m_edits.push_back({slot, col, text});
            }
        }
    }
    if (!m_edits.empty())
        ScheduleFlush();
}

void CLibraryRecorder::ScheduleFlush() {
    // A running timer is not restarted, otherwise a steady stream of readings could put off the
    // write for ever. Rows arriving at 0 and 150 ms both go out at 200 ms.
    if ((m_pending.empty() && m_edits.empty()) || m_flushTimer.isActive())
        return;
    m_flushTimer.start(kFlushDelayMs);
}

std::optional<qint64> CLibraryRecorder::RecordId(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return std::nullopt;
    Slot* slot = m_rows[static_cast<size_t>(row)];
    if (!slot || slot->id == 0)
        return std::nullopt;
    return slot->id;
}

int CLibraryRecorder::PendingCount() const {
    // Edits are counted singly, so two edits of one cell count as two.
    return static_cast<int>(m_pending.size() + m_edits.size());
}

int CLibraryRecorder::PendingRecords() const {
    return static_cast<int>(m_pending.size());
}

Outcome CLibraryRecorder::Flush() {
    return Write({}, QString());
}

Outcome CLibraryRecorder::FlushAll() {
    CatchUp(m_last);
    return Flush();
}

Outcome CLibraryRecorder::FlushBeforeDelete(std::span<const int> rows, const QString& port) {
    // Rows appended since the last call are taken first: a delete must know every row it removes.
    CatchUp(m_last);
    return Write(rows, port);
}

Outcome CLibraryRecorder::DeleteConfirmed() {
    if (m_requested.empty())
        return Outcome::Success();
    m_bConfirmWaiting = true;
    return Flush();
}

Outcome CLibraryRecorder::Report(Outcome outcome) {
    if (outcome) {
        if (m_bFailing) {
            m_bFailing = false;
            Q_EMIT WriteRecovered();
        }
        return outcome;
    }
    const bool first = !m_bFailing;
    m_bFailing = true;
    if (first)
        Q_EMIT WriteFailed(outcome);
    // Try again later; nothing waiting is dropped.
    if (!m_flushTimer.isActive() && (!m_pending.empty() || !m_edits.empty() || m_bConfirmWaiting))
        m_flushTimer.start(kFlushDelayMs * 5);
    return outcome;
}

template <typename Fn> Outcome CLibraryRecorder::Attempt(Fn&& fn) {
    // A locked library waited the busy timeout already; another program may be writing a
    // large batch. A few more tries, then the failure is told.
    for (int attempt = 1;; ++attempt) {
        Outcome done = fn();
        if (done || FaultOf(done) != LibraryFault::Locked || attempt >= kWriteAttempts)
            return done;
    }
}

Outcome CLibraryRecorder::Write(std::span<const int> deletedRows, const QString& port) {
    m_flushTimer.stop();
    if (m_pending.empty() && m_edits.empty() && deletedRows.empty() && !m_bConfirmWaiting)
        return Report(Outcome::Success());
    // A library that could not be opened may have been mended meanwhile (a read-only one is
    // opened anew by the library itself).
    if (!m_library.Path().isEmpty() && !m_library.IsOpen())
        (void)m_library.Open(m_library.Path());
    if (!m_library.IsOpen())
        return Report(m_library.OpenOutcome());
    // Another library file (made anew, or put in its place): the ids known are not its ids.
    if (const QString device = m_library.DeviceId(); device != m_device) {
        if (!m_device.isEmpty()) {
            for (const std::shared_ptr<Session>& session : m_sessions)
                session->id = 0;
            for (Slot* slot : m_rows)
                if (slot && !slot->pending)
                    slot->id = 0;
            m_edits.clear();
            m_requested.clear();
            m_bConfirmWaiting = false;
        }
        m_device = device;
    }

    // Where the waiting rows are in the store (the last rows, mostly).
    std::unordered_map<const Slot*, int> rowOf;
    if (!m_pending.empty()) {
        size_t unsaved = 0;
        for (const Pending& p : m_pending)
            unsaved += p.saved ? 0 : 1;
        const int rows = std::min(static_cast<int>(m_rows.size()), m_store.RowCount());
        for (int row = rows - 1; row >= 0 && rowOf.size() < unsaved; --row)
            if (const Slot* slot = m_rows[static_cast<size_t>(row)]; slot && slot->pending)
                rowOf.emplace(slot, row);
    }
    bool written = false;
    // The waiting rows a batch at a time; the written ones leave the queue together.
    size_t first = 0;
    while (first < m_pending.size()) {
        const size_t count = std::min(m_pending.size() - first, static_cast<size_t>(kBatchRecords));
        const Outcome stored = Attempt([&] { return WriteRecords(first, count, rowOf); });
        if (!stored) {
            m_pending.erase(m_pending.begin(),
                            m_pending.begin() + static_cast<std::ptrdiff_t>(first));
            if (written)
                Q_EMIT Written();
            return Report(stored);
        }
        first += count;
        written = true;
    }
    m_pending.clear();
    if (!m_edits.empty() || !deletedRows.empty() || m_bConfirmWaiting) {
        if (Outcome done = Attempt([&] { return WriteEditsAndMarks(deletedRows, port); }); !done) {
            if (written)
                Q_EMIT Written();
            return Report(done);
        }
    }
    DropUnusedSlots();
    Q_EMIT Written();
    return Report(Outcome::Success());
}

Outcome CLibraryRecorder::WriteRecords(size_t first, size_t count,
                                       const std::unordered_map<const Slot*, int>& rowOf) {
    const size_t end = first + count;
    if (Outcome begun = m_library.Begin(); !begun)
        return begun;
    // Ids become the slots' and sessions' only once the transaction is committed.
    std::map<Session*, qint64> sessionIds;
    std::vector<qint64> pendingIds; // of m_pending[first, end), in its order
    pendingIds.reserve(count);
    auto fail = [this](Outcome o) {
        m_library.Rollback();
        return o;
    };
    std::vector<MeasurementRecord> run;
    run.reserve(count);
    std::vector<bool> present; // of the run's waiting rows: cells found
    std::vector<qint64> ids;
    size_t i = first;
    while (i < end) {
        Session* session = m_pending[i].session.get();
        size_t j = i;
        run.clear();
        present.clear();
        while (j < end && m_pending[j].session.get() == session) {
            const Pending& p = m_pending[j++];
            if (p.saved) {
                run.push_back(*p.saved);
                present.push_back(true);
                continue;
            }
            // A row that went without a word has no cells to store.
            const auto at = rowOf.find(p.slot);
            const bool there = at != rowOf.end() && m_store.ColumnCount() == MEASUREMENT_COLUMNS;
            present.push_back(there);
            if (!there)
                continue;
            MeasurementRecord cells;
            for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
                cells[c] = m_store.CellText(at->second, c);
            run.push_back(std::move(cells));
        }
        qint64 sourceId = session->id;
        if (sourceId == 0) {
            if (const auto known = sessionIds.find(session); known != sessionIds.end()) {
                sourceId = known->second;
            } else {
                if (Outcome added = m_library.AddSource(session->source, &sourceId); !added)
                    return fail(added);
                sessionIds[session] = sourceId;
            }
        }
        if (Outcome stored =
                m_library.StoreRecords(sourceId, run, QDateTime::currentDateTimeUtc(), &ids);
            !stored)
            return fail(stored);
        for (size_t k = 0, next = 0; k < present.size(); ++k)
            pendingIds.push_back(present[k] && next < ids.size() ? ids[next++] : 0);
        i = j;
    }
    if (Outcome committed = m_library.Commit(); !committed)
        return committed;

    for (const auto& [session, id] : sessionIds)
        session->id = id;
    for (size_t k = 0; k < count; ++k) {
        Slot& slot = *m_pending[first + k].slot;
        slot.id = pendingIds[k];
        slot.pending = false;
    }
    return Outcome::Success();
}

Outcome CLibraryRecorder::WriteEditsAndMarks(std::span<const int> deletedRows,
                                             const QString& port) {
    const bool deleting = !deletedRows.empty();
    if (Outcome begun = deleting ? m_library.BeginDurable() : m_library.Begin(); !begun)
        return begun;
    auto fail = [this](Outcome o) {
        m_library.Rollback();
        return o;
    };
    for (const Edit& e : m_edits) {
        if (!e.slot || e.slot->id == 0)
            continue;
        if (Outcome updated = m_library.UpdateCell(e.slot->id, e.column, e.text); !updated)
            return fail(updated);
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_bConfirmWaiting)
        if (Outcome done = m_library.MarkDeletedInMeter(m_requested, now); !done)
            return fail(done);
    std::vector<qint64> requested;
    if (deleting) {
        // Only rows that came from the meter (the one on `port`) were in it.
        for (int row : deletedRows) {
            if (row < 0 || row >= static_cast<int>(m_rows.size()))
                continue;
            Slot* slot = m_rows[static_cast<size_t>(row)];
            if (!slot || slot->id == 0 || slot->session == 0)
                continue;
            const Source& source = m_sessions[slot->session - 1]->source;
            if (source.kind == SourceKind::DataFile || (!port.isEmpty() && source.port != port))
                continue;
            requested.push_back(slot->id);
        }
        if (Outcome done = m_library.MarkDeleteRequested(requested, now); !done)
            return fail(done);
        // Something is written in every delete's commit, so that syncing it syncs the records
        // committed before it as well.
        if (Outcome noted = m_library.NoteDeleteRequest(now); !noted)
            return fail(noted);
    }
    if (Outcome committed = m_library.Commit(); !committed)
        return committed;
    m_edits.clear();
    if (m_bConfirmWaiting) {
        m_bConfirmWaiting = false;
        m_requested.clear();
    }
    if (deleting)
        m_requested = std::move(requested);
    return Outcome::Success();
}

} // namespace library
