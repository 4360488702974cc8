#include "library/LibraryRecorder.h"

#include "data/RecordStore.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace library {

struct CLibraryRecorder::Session {
    Source source;
    qint64 id = 0; // 0 until written
};

struct CLibraryRecorder::Slot {
    qint64 id = 0;                    // the record in the library; 0 while it waits
    bool record = true;               // false: not a measurement record, never stored
    bool pending = false;             // waits in m_pending
    MeasurementRecord cells;          // while it waits
    std::shared_ptr<Session> session; // while it waits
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
    connect(&m_store, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& tl, const QModelIndex& br) {
                OnDataChanged(tl.row(), br.row(), tl.column(), br.column());
            });
    // Rows of the store before the recorder came are where nobody said.
    CatchUp(nullptr);
}

CLibraryRecorder::~CLibraryRecorder() {
    (void)Flush();
}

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

void CLibraryRecorder::BeginDownload(const QString& port) {
    m_download = NewSession(SourceKind::HistoryDownload, port);
    m_realTime.reset();
}

void CLibraryRecorder::RecordMeterRows(bool history, const QString& port) {
    std::shared_ptr<Session>& session = history ? m_download : m_realTime;
    if (!session || session->source.port != port)
        session = NewSession(history ? SourceKind::HistoryDownload : SourceKind::RealTime, port);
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
            std::shared_ptr<Slot> slot;
            TakeRow(static_cast<int>(m_rows.size()), m_last, &slot);
            m_rows.push_back(slot);
        }
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        const int row = firstRow + static_cast<int>(i);
        if (row >= m_store.RowCount())
            break;
        auto slot = std::make_shared<Slot>();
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
    m_realTime.reset();
    (void)Flush();
}

void CLibraryRecorder::TakeRow(int row, const std::shared_ptr<Session>& session,
                               std::shared_ptr<Slot>* slot) {
    *slot = std::make_shared<Slot>();
    Slot& s = **slot;
    // Only the six record columns are records; rows nobody can place are not stored either.
    if (m_store.ColumnCount() != MEASUREMENT_COLUMNS || !session) {
        s.record = false;
        return;
    }
    for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
        s.cells[c] = m_store.CellText(row, c);
    s.session = session;
    s.pending = true;
    m_pending.push_back(*slot);
}

void CLibraryRecorder::CatchUp(const std::shared_ptr<Session>& session) {
    const int rows = m_store.RowCount();
    if (m_nEmptySlots > 0) {
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (!m_rows[i])
                TakeRow(static_cast<int>(i), session, &m_rows[i]);
        m_nEmptySlots = 0;
    }
    if (static_cast<int>(m_rows.size()) > rows)
        m_rows.resize(static_cast<size_t>(rows)); // rows went without a word
    while (static_cast<int>(m_rows.size()) < rows) {
        std::shared_ptr<Slot> slot;
        TakeRow(static_cast<int>(m_rows.size()), session, &slot);
        m_rows.push_back(std::move(slot));
    }
    ScheduleFlush();
}

void CLibraryRecorder::OnRowsInserted(int first, int last) {
    const int count = last - first + 1;
    // Rows appended at the end are announced later than they came (possibly after the next
    // rows of another source); they are taken when the program says where they came from. A
    // row inserted among announced ones moves the rows after it; it is taken the same way.
    if (first < m_store.PublishedRowCount() - count && first < static_cast<int>(m_rows.size())) {
        m_rows.insert(m_rows.begin() + first, static_cast<size_t>(count), nullptr);
        m_nEmptySlots += count;
    }
}

void CLibraryRecorder::OnRowsAboutToBeRemoved(int first, int last) {
    const int size = static_cast<int>(m_rows.size());
    if (first >= size)
        return;
    const int end = std::min(last + 1, size);
    for (int i = first; i < end; ++i)
        if (!m_rows[static_cast<size_t>(i)])
            --m_nEmptySlots;
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + end);
}

void CLibraryRecorder::OnModelAboutToBeReset() {
    // Every row still in the store is taken before it goes.
    CatchUp(m_last);
}

void CLibraryRecorder::OnModelReset() {
    m_rows.clear();
    m_nEmptySlots = 0;
}

void CLibraryRecorder::OnDataChanged(int firstRow, int lastRow, int firstCol, int lastCol) {
    for (int col : {static_cast<int>(COL_NO), static_cast<int>(COL_DESCRIPTION)}) {
        if (col < firstCol || col > lastCol)
            continue;
        for (int row = firstRow; row <= lastRow; ++row) {
            if (row < 0 || row >= static_cast<int>(m_rows.size()))
                continue;
            const std::shared_ptr<Slot>& slot = m_rows[static_cast<size_t>(row)];
            if (!slot || !slot->record || m_store.ColumnCount() != MEASUREMENT_COLUMNS)
                continue;
            const QByteArray text = m_store.CellText(row, col);
            if (slot->pending)
                slot->cells[col] = text;
            else
                m_edits.push_back({slot, col, text});
        }
    }
    if (!m_edits.empty())
        ScheduleFlush();
}

void CLibraryRecorder::ScheduleFlush() {
    if ((m_pending.empty() && m_edits.empty()) || m_flushTimer.isActive())
        return;
    m_flushTimer.start(kFlushDelayMs);
}

std::optional<qint64> CLibraryRecorder::RecordId(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return std::nullopt;
    const std::shared_ptr<Slot>& slot = m_rows[static_cast<size_t>(row)];
    if (!slot || slot->id == 0)
        return std::nullopt;
    return slot->id;
}

int CLibraryRecorder::PendingCount() const {
    return static_cast<int>(m_pending.size() + m_edits.size());
}

Outcome CLibraryRecorder::Flush() {
    return Write({});
}

Outcome CLibraryRecorder::FlushBeforeDelete(std::span<const int> rows) {
    // Rows appended since the last call are taken first: a delete must know every row it removes.
    CatchUp(m_last);
    return Write(rows);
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
    if (!m_flushTimer.isActive() && (!m_pending.empty() || !m_edits.empty()))
        m_flushTimer.start(kFlushDelayMs * 5);
    return outcome;
}

Outcome CLibraryRecorder::Write(std::span<const int> deletedRows) {
    m_flushTimer.stop();
    if (m_pending.empty() && m_edits.empty() && deletedRows.empty())
        return Report(Outcome::Success());
    if (!m_library.IsOpen())
        return Report(m_library.OpenOutcome());
    if (Outcome begun = m_library.Begin(); !begun)
        return Report(begun);

    // Ids become the slots' and sessions' only once the transaction is committed.
    std::map<Session*, qint64> sessionIds;
    std::vector<qint64> pendingIds; // of m_pending, in its order
    pendingIds.reserve(m_pending.size());
    auto fail = [this](Outcome o) {
        m_library.Rollback();
        return Report(std::move(o));
    };

    std::vector<MeasurementRecord> run;
    run.reserve(m_pending.size());
    std::vector<qint64> ids;
    size_t i = 0;
    while (i < m_pending.size()) {
        Session* session = m_pending[i]->session.get();
        size_t j = i;
        run.clear();
        while (j < m_pending.size() && m_pending[j]->session.get() == session)
            run.push_back(m_pending[j++]->cells);
        qint64 sourceId = session->id;
        if (sourceId == 0) {
            if (Outcome added = m_library.AddSource(session->source, &sourceId); !added)
                return fail(added);
            sessionIds[session] = sourceId;
        }
        if (Outcome stored =
                m_library.StoreRecords(sourceId, run, QDateTime::currentDateTimeUtc(), &ids);
            !stored)
            return fail(stored);
        pendingIds.insert(pendingIds.end(), ids.begin(), ids.end());
        i = j;
    }
    // A row's id in this write: its own, or the one its waiting record was just given.
    std::unordered_map<const Slot*, qint64> slotIds;
    if (!m_edits.empty() || !deletedRows.empty())
        for (size_t k = 0; k < m_pending.size(); ++k)
            slotIds.emplace(m_pending[k].get(), pendingIds[k]);
    auto idOf = [&slotIds](const std::shared_ptr<Slot>& slot) -> qint64 {
        if (!slot)
            return 0;
        if (slot->id != 0)
            return slot->id;
        const auto it = slotIds.find(slot.get());
        return it == slotIds.end() ? 0 : it->second;
    };
    for (const Edit& e : m_edits) {
        const qint64 id = idOf(e.slot);
        if (id == 0)
            continue;
        if (Outcome updated = m_library.UpdateCell(id, e.column, e.text); !updated)
            return fail(updated);
    }
    if (!deletedRows.empty()) {
        std::vector<qint64> marked;
        for (int row : deletedRows)
            if (row >= 0 && row < static_cast<int>(m_rows.size()))
                if (const qint64 id = idOf(m_rows[static_cast<size_t>(row)]); id != 0)
                    marked.push_back(id);
        if (Outcome done = m_library.MarkDeletedInMeter(marked, QDateTime::currentDateTimeUtc());
            !done)
            return fail(done);
    }
    if (Outcome committed = m_library.Commit(); !committed)
        return Report(committed);

    for (const auto& [session, id] : sessionIds)
        session->id = id;
    for (size_t k = 0; k < m_pending.size(); ++k) {
        const std::shared_ptr<Slot>& slot = m_pending[k];
        slot->id = pendingIds[k];
        slot->pending = false;
        slot->cells = MeasurementRecord();
        slot->session.reset();
    }
    m_pending.clear();
    m_edits.clear();
    Q_EMIT Written();
    return Report(Outcome::Success());
}

} // namespace library
