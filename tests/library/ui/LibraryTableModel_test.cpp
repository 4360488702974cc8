// The library window's lazy table: the first page at once, the count on the next turn, pages
// read as rows are asked for, any sort order.
#include "library/ui/LibraryTableModel.h"
#include "text/GbkCodec.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using library::CLibraryTableModel;

class TableModel : public ::testing::Test {
protected:
    static constexpr int kRecords = CLibraryTableModel::kPageRows * 2 + 88;

    void SetUp() override {
        ASSERT_TRUE(m_lib.Open(m_dir.filePath("library.sqlite")));
        qint64 source = 0;
        ASSERT_TRUE(m_lib.AddSource({}, &source));
        std::vector<MeasurementRecord> records;
        for (int i = 0; i < kRecords; ++i) {
            MeasurementRecord r;
            r[COL_NO] = QByteArray::number(i + 1);
            r[COL_WAVELENGTH] = i % 2 ? "1490" : "1310";
            r[COL_LINEAR] = "1uW";
            r[COL_LOG] = QByteArray::number(-10.0 - i / 100.0, 'f', 2);
            r[COL_TEST_TIME] =
                QString::asprintf("2024/01/01 %02d:%02d:%02d", i / 3600, (i / 60) % 60, i % 60)
                    .toLatin1();
            records.push_back(r);
        }
        ASSERT_TRUE(m_lib.StoreRecords(source, records, {}, nullptr));
    }

    QTemporaryDir m_dir;
    library::CResultsLibrary m_lib;
};

TEST_F(TableModel, ShowsTheFirstPageAtOnceAndGrowsToTheCountOnTheNextTurn) {
    CLibraryTableModel model(m_lib, library::LoadLibraryTexts(LANG_EN_BRANDED));
    QSignalSpy counted(&model, &CLibraryTableModel::CountChanged);
    ASSERT_TRUE(model.SetQuery({}, {library::LIB_COL_TEST_TIME, false}));
    EXPECT_EQ(model.rowCount(), CLibraryTableModel::kPageRows);
    EXPECT_TRUE(model.Counting());
    ASSERT_TRUE(counted.wait(2000));
    EXPECT_FALSE(model.Counting());
    EXPECT_EQ(model.rowCount(), kRecords);
    EXPECT_EQ(model.data(model.index(kRecords - 1, COL_NO)).toString(), QString::number(kRecords));
    EXPECT_EQ(model.data(model.index(CLibraryTableModel::kPageRows, COL_NO)).toString(),
              QString::number(CLibraryTableModel::kPageRows + 1));
    EXPECT_EQ(model.headerData(COL_LOG, Qt::Horizontal).toString(), QStringLiteral("Log power"));

    // Descending by dBm: the lowest power last. A new query drops a count still to come.
    model.sort(COL_LOG, Qt::DescendingOrder);
    model.FinishCount();
    EXPECT_EQ(model.rowCount(), kRecords);
    EXPECT_EQ(model.data(model.index(0, COL_NO)).toString(), QStringLiteral("1"));
    EXPECT_EQ(model.data(model.index(kRecords - 1, COL_NO)).toString(), QString::number(kRecords));
    EXPECT_EQ(model.data(model.index(CLibraryTableModel::kPageRows + 3, COL_NO)).toString(),
              QString::number(CLibraryTableModel::kPageRows + 4));
    EXPECT_EQ(model.RowId(kRecords - 1), kRecords);
    EXPECT_EQ(model.RowId(kRecords), 0);

    // The same order with a filter: only the rows that pass.
    library::LibraryFilter at1490;
    at1490.wavelengthNm = 1490;
    ASSERT_TRUE(model.SetQuery(at1490, {COL_LOG, true}));
    EXPECT_EQ(model.rowCount(), kRecords / 2);
    EXPECT_EQ(model.data(model.index(0, COL_NO)).toString(), QStringLiteral("2"));

    // A filter that one page holds is counted at once.
    library::LibraryFilter few;
    few.testTo = QDateTime(QDate(2024, 1, 1), QTime(0, 0, 9));
    ASSERT_TRUE(model.SetQuery(few, {}));
    EXPECT_FALSE(model.Counting());
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(model.RowId(9), 10);
    EXPECT_EQ(model.RowId(10), 0);
}

} // namespace

namespace {

// The Stored column is written in the interface's language: Chinese dates in the Chinese
// interface whatever the system's locale.
TEST_F(TableModel, DatesFollowTheInterfaceLanguage) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    for (UiLanguage language : {LANG_CN_BRANDED, LANG_CN_GENERIC, LANG_EN_BRANDED}) {
        SCOPED_TRACE(int(language));
        CLibraryTableModel model(m_lib, library::LoadLibraryTexts(language));
        ASSERT_TRUE(model.SetQuery({}, {library::LIB_COL_TEST_TIME, false}));
        const QString stored = model.data(model.index(0, library::LIB_COL_STORED)).toString();
        const QLocale want = IsChinese(language)
                                 ? QLocale(QLocale::Chinese, QLocale::China)
                                 : QLocale(QLocale::English, QLocale::UnitedKingdom);
        ASSERT_FALSE(stored.isEmpty());
        EXPECT_TRUE(want.toDateTime(stored, want.dateTimeFormat(QLocale::ShortFormat)).isValid())
            << stored.toStdString();
    }
    QLocale::setDefault(saved);
}

} // namespace
