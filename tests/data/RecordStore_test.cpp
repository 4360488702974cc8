/*
 * Exercises CRecordStore from both of its sides: the store API, where a row exists at once, and
 * the Qt model side, which hears of appended rows later and in batches. ModelMirror rebuilds the
 * rows from the model's signals, so a signal that is missing, doubled or badly timed shows up as a
 * difference. Tests that look at the model side turn the event loop through DrainEvents or call
 * PublishPendingRows before they compare. Where a mirror is used, the columns are added first,
 * then the mirror is made, then rows change, because its counters start at zero when it is
 * constructed.
 */
#include "data/RecordStore.h"
#include "text/GbkCodec.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// sendPostedEvents delivers what is already posted to objects, then processEvents handles whatever
// else is due, including timers that have run out. Both work on the existing QCoreApplication.
void DrainEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Watches the model side the way a view does: mirrors the announced rows from the signals and
// checks at every signal that rowCount() agrees with what has been announced so far.
class ModelMirror {
public:
    // The first Reload takes the rows published so far as the baseline. Each connection uses m_ctx
    // as its context object, so Qt drops them when the mirror dies and no lambda runs with a
    // dangling this. The mirror keeps a reference to the store, so it must be declared after it.
    explicit ModelMirror(CRecordStore& store) : m_store(store) {
        Reload();
        // At this moment rowCount() must still give the old number. first may equal the size,
        // which is an append: with 3 rows, 0 to 3 are valid.
        QObject::connect(&store, &QAbstractItemModel::rowsAboutToBeInserted, &m_ctx,
                         [this](const QModelIndex&, int first, int last) {
                             Check("before insert");
                             EXPECT_GE(first, 0);
                             EXPECT_LE(first, static_cast<int>(m_rows.size()));
                             EXPECT_GE(last, first);
                         });
        // The new rows must be readable by now. Going upwards keeps each position right: for rows
        // 2 to 3 on top of two rows, row 2 goes in at offset 2 and row 3 then finds offset 3
        // valid.
        QObject::connect(&store, &QAbstractItemModel::rowsInserted, &m_ctx,
                         [this](const QModelIndex&, int first, int last) {
                             for (int r = first; r <= last; ++r)
                                 m_rows.insert(m_rows.begin() + r, ReadRow(r));
                             ++inserts;
                             Check("after insert");
                         });
        // Unlike an insertion, a removal has to lie wholly inside the announced rows, so last must
        // be below the size.
        QObject::connect(&store, &QAbstractItemModel::rowsAboutToBeRemoved, &m_ctx,
                         [this](const QModelIndex&, int first, int last) {
                             Check("before remove");
                             EXPECT_LT(last, static_cast<int>(m_rows.size()));
                             EXPECT_LE(first, last);
                         });
        QObject::connect(&store, &QAbstractItemModel::rowsRemoved, &m_ctx,
                         [this](const QModelIndex&, int first, int last) {
                             // last is inclusive while erase takes a half-open range, hence the +
                             // 1: removing rows 1 to 1 erases one row.
                             m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
                             Check("after remove");
                         });
        QObject::connect(&store, &QAbstractItemModel::modelAboutToBeReset, &m_ctx,
                         [this] { Check("before reset"); });
        // A reset names no range, so the mirror is read afresh instead of being patched.
        QObject::connect(&store, &QAbstractItemModel::modelReset, &m_ctx, [this] {
            ++resets;
            Reload();
        });
        // The ASSERT leaves the lambda on failure, which keeps the loop from writing past m_rows.
        // Whole rows are read again, whichever columns the signal names.
        QObject::connect(&store, &QAbstractItemModel::dataChanged, &m_ctx,
                         [this](const QModelIndex& tl, const QModelIndex& br) {
                             ++changes;
                             ASSERT_LT(br.row(), static_cast<int>(m_rows.size()));
                             for (int r = tl.row(); r <= br.row(); ++r)
                                 m_rows[static_cast<size_t>(r)] = ReadRow(r);
                         });
        // A column change alters the width of each mirrored row, so they are all read again.
        // Neither inserts nor resets counts it.
        QObject::connect(&store, &QAbstractItemModel::columnsInserted, &m_ctx,
                         [this] { Reload(); });
        QObject::connect(&store, &QAbstractItemModel::columnsRemoved, &m_ctx, [this] { Reload(); });
    }

    // The announced rows equal the store's rows, cell by cell.
    void ExpectMatchesStore(const std::string& name) const {
        // Compares with RowCount(), not rowCount(), so it fails while rows are still waiting. The
        // ASSERT also guards the indexing below, which relies on equal row counts.
        ASSERT_EQ(static_cast<int>(m_rows.size()), m_store.RowCount()) << name;
        for (int r = 0; r < m_store.RowCount(); ++r)
            for (int c = 0; c < m_store.ColumnCount(); ++c)
                EXPECT_EQ(m_rows[static_cast<size_t>(r)][static_cast<size_t>(c)],
                          gbk::ToUnicode(m_store.CellText(r, c)))
                    << name << " row " << r << " col " << c;
    }

    int Rows() const { return static_cast<int>(m_rows.size()); }
    // These count signals, not rows or cells: 50 rows announced together make one insert.
    int inserts = 0;
    int resets = 0;
    int changes = 0;

private:
    // Reads through index() and data() as a view would, so the mirror holds Unicode text and
    // ExpectMatchesStore has to convert the store's GBK before comparing.
    std::vector<QString> ReadRow(int r) const {
        std::vector<QString> row;
        for (int c = 0; c < m_store.columnCount(); ++c)
            row.push_back(m_store.data(m_store.index(r, c)).toString());
        return row;
    }
    void Reload() {
        m_rows.clear();
        for (int r = 0; r < m_store.rowCount(); ++r)
            m_rows.push_back(ReadRow(r));
    }
    // The "before" handlers call this with m_rows untouched, the "after" handlers once they have
    // updated it, so both counts must agree each time. The second check lets the model side lag
    // behind the store but not run ahead of it.
    void Check(const char* where) const {
        EXPECT_EQ(m_store.rowCount(), static_cast<int>(m_rows.size())) << where;
        EXPECT_LE(m_store.rowCount(), m_store.RowCount()) << where;
    }

    CRecordStore& m_store;
    QObject m_ctx;
    std::vector<std::vector<QString>> m_rows;
};

// Titles are c0, c1 and so on. On a store without columns each index c is the current end, so
// nothing is clamped.
void AddColumns(CRecordStore& store, int n) {
    for (int c = 0; c < n; ++c)
        store.InsertColumn(c, "c" + QByteArray::number(c), 50);
}

// Trace of the three insertions: b; then a in front, giving a, b; then c at the end, giving a, b,
// c.
TEST(RecordStore, ColumnsInsertDeleteAndClamp) {
    CRecordStore store;
    store.InsertColumn(0, "b", 20);
    store.InsertColumn(-5, "a", 10); // clamped to 0
    store.InsertColumn(99, "c", 30); // clamped to the end
    ASSERT_EQ(store.ColumnCount(), 3);
    EXPECT_EQ(store.ColumnTitle(0), "a");
    EXPECT_EQ(store.ColumnTitle(1), "b");
    EXPECT_EQ(store.ColumnTitle(2), "c");
    EXPECT_EQ(store.ColumnWidth(2), 30);
    // Reading outside the range is not clamped as insertion is: it gives an empty title and a
    // width of 0.
    EXPECT_EQ(store.ColumnTitle(3), "");
    EXPECT_EQ(store.ColumnWidth(-1), 0);
    EXPECT_EQ(store.headerData(1, Qt::Horizontal).toString(), "b");
    // With three columns the valid indexes are 0 to 2, and deletion refuses the rest instead of
    // clamping.
    EXPECT_FALSE(store.DeleteColumn(3));
    EXPECT_FALSE(store.DeleteColumn(-1));
    EXPECT_TRUE(store.DeleteColumn(1));
    EXPECT_EQ(store.ColumnTitle(1), "c");
}

// Deleting and inserting columns moves the cells of every row with them.
TEST(RecordStore, ColumnChangesMoveCells) {
    CRecordStore store;
    AddColumns(store, 3);
    store.InsertRow(0, "r0");
    store.SetCellText(0, 1, "x");
    store.SetCellText(0, 2, "y");
    // The row is r0, x, y; column 0 takes r0 with it and the others move left by one.
    store.DeleteColumn(0);
    EXPECT_EQ(store.CellText(0, 0), "x");
    EXPECT_EQ(store.CellText(0, 1), "y");
    // The new column gets an empty cell in the existing row and pushes y from 1 to 2.
    store.InsertColumn(1, "new", 5);
    EXPECT_EQ(store.CellText(0, 0), "x");
    EXPECT_EQ(store.CellText(0, 1), "");
    EXPECT_EQ(store.CellText(0, 2), "y");
}

TEST(RecordStore, RowsAndCellsWithBounds) {
    CRecordStore store;
    AddColumns(store, 6);
    // InsertRow returns the index really used, not the one asked for. The column 0 texts go from
    // a, to b a, to b c a.
    EXPECT_EQ(store.InsertRow(5, "a"), 0); // clamped to the end
    EXPECT_EQ(store.InsertRow(-1, "b"), 0);
    EXPECT_EQ(store.InsertRow(1, "c"), 1);
    ASSERT_EQ(store.RowCount(), 3);
    EXPECT_EQ(store.CellText(0, 0), "b");
    EXPECT_EQ(store.CellText(1, 0), "c");
    EXPECT_EQ(store.CellText(2, 0), "a");
    // A cell never written reads the same as one out of range. The result of SetCellText is what
    // tells the two apart.
    EXPECT_EQ(store.CellText(2, 5), "");
    EXPECT_EQ(store.CellText(3, 0), "");
    EXPECT_EQ(store.CellText(0, 6), "");
    EXPECT_EQ(store.CellText(-1, 0), "");
    EXPECT_TRUE(store.SetCellText(2, 5, "desc"));
    EXPECT_EQ(store.CellText(2, 5), "desc");
    EXPECT_FALSE(store.SetCellText(3, 0, "x"));
    EXPECT_FALSE(store.SetCellText(0, 6, "x"));
    EXPECT_FALSE(store.SetCellText(0, -1, "x"));
    EXPECT_FALSE(store.DeleteRow(3));
    EXPECT_FALSE(store.DeleteRow(-1));
    EXPECT_TRUE(store.DeleteRow(0));
    EXPECT_EQ(store.CellText(0, 0), "c");
    store.DeleteAllRows();
    EXPECT_EQ(store.RowCount(), 0);
}

// Without columns a row still holds its column 0 text.
TEST(RecordStore, RowWithoutColumns) {
    CRecordStore store;
    store.InsertRow(0, "only");
    EXPECT_EQ(store.CellText(0, 0), "only");
    // Column 0 stays writable although ColumnCount() is 0; column 1 is refused.
    EXPECT_TRUE(store.SetCellText(0, 0, "again"));
    EXPECT_FALSE(store.SetCellText(0, 1, "x"));
}

// Appended rows are seen by the store API at once and by the model side in one batch on the
// next event-loop turn.
TEST(RecordStore, AppendedRowsArePublishedInOneBatch) {
    CRecordStore store;
    AddColumns(store, 6);
    ModelMirror mirror(store);
    for (int i = 0; i < 50; ++i) {
        // The returned index is used for the next cell, so the row must be writable before it is
        // announced.
        const int row = store.InsertRow(store.RowCount(), QByteArray::number(i + 1));
        store.SetCellText(row, 1, "1310");
    }
    EXPECT_EQ(store.RowCount(), 50);
    EXPECT_EQ(store.CellText(49, 0), "50");
    // No event-loop turn has happened yet, so the model side still shows nothing while the store
    // side has all 50.
    EXPECT_EQ(store.rowCount(), 0);
    EXPECT_EQ(store.PublishedRowCount(), 0);
    EXPECT_EQ(mirror.inserts, 0);
    EXPECT_EQ(mirror.changes, 0); // cells of waiting rows raise no signal
    DrainEvents();
    EXPECT_EQ(store.rowCount(), 50);
    EXPECT_EQ(mirror.inserts, 1);
    mirror.ExpectMatchesStore("batch");
    // A second turn must not announce the same rows again.
    DrainEvents();
    EXPECT_EQ(mirror.inserts, 1);
}

// Asking for publication announces the waiting rows at once; the queued publication then finds
// nothing left.
TEST(RecordStore, PublishOnRequest) {
    CRecordStore store;
    AddColumns(store, 2);
    ModelMirror mirror(store);
    store.InsertRow(0, "1");
    store.InsertRow(1, "2");
    store.PublishPendingRows();
    EXPECT_EQ(store.rowCount(), 2);
    EXPECT_EQ(mirror.inserts, 1);
    store.PublishPendingRows();
    DrainEvents();
    EXPECT_EQ(mirror.inserts, 1);
    // A published row's cell change is signalled.
    EXPECT_TRUE(store.SetCellText(1, 1, "x"));
    EXPECT_EQ(mirror.changes, 1);
    mirror.ExpectMatchesStore("published");
}

// With an interval set, the first batch after a pause is still published on the next turn;
// appends right after it wait for the interval, or until something asks for them.
TEST(RecordStore, PublicationInterval) {
    CRecordStore store;
    store.SetPublicationInterval(600000); // far longer than the test runs
    AddColumns(store, 2);
    ModelMirror mirror(store);
    store.InsertRow(0, "1");
    DrainEvents();
    EXPECT_EQ(store.rowCount(), 1);
    store.InsertRow(1, "2");
    store.InsertRow(2, "3");
    // This turn follows the first publication directly, so rows 1 and 2 keep waiting: 1 row on the
    // model side, 3 in the store.
    DrainEvents();
    EXPECT_EQ(store.rowCount(), 1);
    EXPECT_EQ(store.RowCount(), 3);
    // Changes of published rows are not held back.
    EXPECT_TRUE(store.SetCellText(0, 1, "x"));
    EXPECT_EQ(mirror.changes, 1);
    store.PublishPendingRows();
    EXPECT_EQ(store.rowCount(), 3);
    // One signal came for row 0 and one for rows 1 and 2 together.
    EXPECT_EQ(mirror.inserts, 2);
    mirror.ExpectMatchesStore("interval");
}

// Any mix of operations, with and without event-loop turns between them, keeps the model side
// consistent with its signals and ends equal to the store.
TEST(RecordStore, ModelSideStaysConsistent) {
    using Op = std::function<void(CRecordStore&)>;
    // Both RowCount() calls run before the insertion, so the first append writes n0 and w0. Texts
    // that differ by row make a wrong order visible to the mirror.
    const Op append = [](CRecordStore& s) {
        const int r = s.InsertRow(s.RowCount(), "n" + QByteArray::number(s.RowCount()));
        s.SetCellText(r, 1, "w" + QByteArray::number(r));
    };
    const Op insertFront = [](CRecordStore& s) { s.InsertRow(0, "front"); };
    // In the middle-insert case the store holds 3 rows, 2 of them published, so 3 / 2 = 1 lands
    // between published rows while one row waits behind them.
    const Op insertMiddle = [](CRecordStore& s) { s.InsertRow(s.RowCount() / 2, "mid"); };
    const Op deleteFirst = [](CRecordStore& s) { s.DeleteRow(0); };
    // Appended rows wait at the end, so after an append without a turn this hits a waiting row,
    // not a published one.
    const Op deleteLast = [](CRecordStore& s) { s.DeleteRow(s.RowCount() - 1); };
    const Op editFirst = [](CRecordStore& s) { s.SetCellText(0, 2, "edited"); };
    const Op editLast = [](CRecordStore& s) { s.SetCellText(s.RowCount() - 1, 2, "edited"); };
    const Op clear = [](CRecordStore& s) { s.DeleteAllRows(); };
    const Op dropColumn = [](CRecordStore& s) { s.DeleteColumn(0); };
    const Op addColumn = [](CRecordStore& s) { s.InsertColumn(1, "added", 9); };
    const Op publish = [](CRecordStore& s) { s.PublishPendingRows(); };
    const Op turn = [](CRecordStore&) { DrainEvents(); };

    const struct {
        const char* name;
        std::vector<Op> ops;
    } cases[] = {
        {"appends then turn", {append, append, append, turn}},
        {"appends across turns", {append, turn, append, append, turn, append}},
        {"front insert with waiting rows", {append, turn, append, append, insertFront}},
        {"middle insert with waiting rows", {append, append, turn, append, insertMiddle, turn}},
        {"delete published with waiting rows", {append, turn, append, deleteFirst}},
        {"delete a waiting row", {append, turn, append, append, deleteLast, turn}},
        {"delete every waiting row", {append, append, deleteLast, deleteLast, turn}},
        {"edit waiting and published rows", {append, turn, append, editFirst, editLast, turn}},
        {"clear with waiting rows only", {append, append, clear, turn, append}},
        {"clear with both", {append, turn, append, clear, append, turn}},
        {"column changes with waiting rows", {append, turn, append, dropColumn, addColumn, turn}},
        {"publish on request between", {append, publish, append, insertFront, publish, append}},
    };
    // Each case gets its own store and mirror. The mirror's handlers check consistency during
    // every operation, not just at the end.
    for (const auto& c : cases) {
        CRecordStore store;
        AddColumns(store, 4);
        ModelMirror mirror(store);
        for (const Op& op : c.ops)
            op(store);
        // Some cases end with an append; this turn publishes it, so both row counts can be
        // required to be equal.
        DrainEvents();
        mirror.ExpectMatchesStore(c.name);
        EXPECT_EQ(store.rowCount(), store.RowCount()) << c.name;
    }
}

// Rows that go before the model side announced them are still told on the store side.
TEST(RecordStore, WaitingRowsThatGoAreToldOnTheStoreSide) {
    CRecordStore store;
    AddColumns(store, 2);
    std::vector<std::string> told;
    // The row count is taken inside the handler, which shows that this signal comes while the rows
    // are still there and RowsCleared once they are gone.
    QObject::connect(&store, &CRecordStore::RowsAboutToBeCleared, &store,
                     [&] { told.push_back("clear " + std::to_string(store.RowCount())); });
    QObject::connect(&store, &CRecordStore::RowsCleared, &store,
                     [&] { told.push_back("cleared " + std::to_string(store.RowCount())); });
    QObject::connect(&store, &CRecordStore::WaitingRowAboutToBeRemoved, &store,
                     [&](int row) { told.push_back("remove " + std::to_string(row)); });
    store.InsertRow(0, "a");
    store.InsertRow(1, "b");
    // Row 1 was never published, so its removal gives "remove 1". Clearing the remaining row then
    // gives "clear 1" and "cleared 0".
    store.DeleteRow(1);
    store.DeleteAllRows();
    store.DeleteAllRows(); // nothing left: nothing told
    store.InsertRow(0, "c");
    store.PublishPendingRows();
    store.InsertRow(1, "d");
    // One published and one waiting row go together: "clear 2" counts both, and no separate
    // removal is told for the waiting one.
    store.DeleteAllRows();
    EXPECT_EQ(told, (std::vector<std::string>{"remove 1", "clear 1", "cleared 0", "clear 2",
                                              "cleared 0"}));
}

TEST(RecordStore, ModelRolesAndEditing) {
    CRecordStore store;
    AddColumns(store, 6);
    store.InsertRow(0, gbk::FromUtf8("一"));
    // Publishing first gives the model side row 0, so that index(0, 0) has something to refer to.
    store.PublishPendingRows();
    const QModelIndex idx = store.index(0, 0);
    EXPECT_EQ(store.data(idx).toString(), QString::fromUtf8("一"));
    EXPECT_EQ(store.data(idx, Qt::EditRole).toString(), QString::fromUtf8("一"));
    EXPECT_TRUE(store.flags(idx) & Qt::ItemIsEditable);
    // Without a role setData uses Qt::EditRole, which is accepted, and the Unicode text is stored
    // as GBK. Qt::DisplayRole is refused below.
    EXPECT_TRUE(store.setData(store.index(0, 5), QString::fromUtf8("备注")));
    EXPECT_EQ(store.CellText(0, 5), gbk::FromUtf8("备注"));
    EXPECT_FALSE(store.setData(store.index(0, 5), "x", Qt::DisplayRole));
    EXPECT_FALSE(store.index(1, 0).isValid());
}

// A store that goes away with a publication still queued leaves nothing behind.
TEST(RecordStore, DestroyedWithQueuedPublication) {
    {
        // The inner block destroys the store before the turn, so a queued call that still reached
        // it would run on a dead object.
        CRecordStore store;
        store.InsertRow(0, "1");
    }
    DrainEvents();
    // There is no value to compare: the test passes by getting here.
    SUCCEED();
}

} // namespace
