// The library window itself: brought back when minimised, its filter boxes and time columns
// wide enough for their texts at the first size, a delete that the meter never confirmed shown
// as requested, and a note for a library it cannot write that goes once the file is mended.
#include "library/ui/CLibraryWindow.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using library::CLibraryWindow;

class LibraryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_lib.Open(Path()));
        library::Source meter;
        meter.port = QStringLiteral("ttyUSB0");
        ASSERT_TRUE(m_lib.AddSource(meter, &m_source));
        MeasurementRecord r;
        r[COL_NO] = "1";
        r[COL_WAVELENGTH] = "1490";
        r[COL_LINEAR] = "1.00uW";
        r[COL_LOG] = "-30.00";
        r[COL_TEST_TIME] = "2026/12/28 23:58:58";
        ASSERT_TRUE(m_lib.StoreRecords(m_source, std::vector{r}, {}, &m_ids));
    }
    QString Path() const { return m_dir.filePath("library.sqlite"); }

    QTemporaryDir m_dir;
    library::CResultsLibrary m_lib;
    qint64 m_source = 0;
    std::vector<qint64> m_ids;
};

TEST_F(LibraryWindow, IsBroughtBackWhenMinimisedAndShowsEveryTextWhole) {
    CLibraryWindow window(m_lib, LANG_EN_BRANDED, {});
    window.Present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.showMinimized();
    QTest::qWait(20);
    ASSERT_TRUE(window.isMinimized());
    window.Present();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());

    // At the first size: the placeholders of the text boxes, the verdict box's text.
    for (QLineEdit* edit : {window.DescriptionEdit(), window.SourceEdit()})
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->placeholderText()))
            << edit->placeholderText().toStdString();
    QComboBox* verdict = window.VerdictBox();
    EXPECT_GE(verdict->width(), verdict->fontMetrics().horizontalAdvance(verdict->currentText()));
    // The time columns hold their cells and titles whole.
    QTableView* table = window.Table();
    const library::LibraryTexts texts = library::LoadLibraryTexts(LANG_EN_BRANDED);
    for (int c : {int(library::LIB_COL_TEST_TIME), int(library::LIB_COL_STORED)}) {
        const QString cell = window.Model().data(window.Model().index(0, c)).toString();
        EXPECT_GE(table->columnWidth(c), table->fontMetrics().horizontalAdvance(cell)) << c;
        EXPECT_GE(table->columnWidth(c),
                  table->horizontalHeader()->fontMetrics().horizontalAdvance(texts.columns[c]))
            << c;
    }
}

TEST_F(LibraryWindow, TheCountSaysOneRecordAndThenTwoRecords) {
    CLibraryWindow window(m_lib, LANG_EN_BRANDED, {});
    window.Present();
    auto* count = window.findChild<QLabel*>(QStringLiteral("count"));
    ASSERT_NE(count, nullptr);
    (void)QTest::qWaitFor([&] { return count->text() == QStringLiteral("1 record"); });
    EXPECT_EQ(count->text(), QStringLiteral("1 record"));
    MeasurementRecord r;
    r[COL_NO] = "2";
    r[COL_WAVELENGTH] = "1310";
    r[COL_LINEAR] = "2.00uW";
    r[COL_LOG] = "-27.00";
    r[COL_TEST_TIME] = "2026/12/29 08:00:00";
    ASSERT_TRUE(m_lib.StoreRecords(m_source, std::vector{r}, {}, &m_ids));
    window.Refresh();
    (void)QTest::qWaitFor([&] { return count->text() == QStringLiteral("2 records"); });
    EXPECT_EQ(count->text(), QStringLiteral("2 records"));
}

TEST_F(LibraryWindow, ADeleteWithoutTheMetersReplyIsShownAsRequested) {
    const QDateTime when = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(m_lib.MarkDeleteRequested(m_ids, when));
    CLibraryWindow window(m_lib, LANG_EN_BRANDED, {});
    window.Present();
    const QModelIndex cell = window.Model().index(0, library::LIB_COL_DELETED);
    EXPECT_TRUE(window.Model().data(cell).toString().startsWith("delete requested"));
    ASSERT_TRUE(m_lib.MarkDeletedInMeter(m_ids, when));
    window.Refresh();
    EXPECT_FALSE(window.Model().data(cell).toString().contains("requested"));
    EXPECT_FALSE(window.Model().data(cell).toString().isEmpty());
}

TEST_F(LibraryWindow, ANoteTellsOfADemoOrAReadOnlyLibraryUntilItIsMended) {
    CLibraryWindow window(m_lib, LANG_EN_BRANDED, {});
    window.Present();
    EXPECT_TRUE(window.NoteLabel()->isHidden());
    window.SetNote(library::LoadLibraryTexts(LANG_EN_BRANDED).demoNote);
    EXPECT_TRUE(window.NoteLabel()->isVisible());
    EXPECT_TRUE(window.NoteLabel()->text().startsWith("Demo"));
    window.SetNote(QString());
    EXPECT_TRUE(window.NoteLabel()->isHidden());

    // A read-only file (chattr +i holds for the superuser too).
    m_lib.Close();
    auto chattr = [this](const char* flag) {
        QProcess p;
        p.start("chattr", {flag, Path()});
        return p.waitForFinished(5000) && p.exitCode() == 0;
    };
    if (!chattr("+i"))
        GTEST_SKIP() << "chattr +i is not possible here";
    ASSERT_TRUE(m_lib.Open(Path()));
    window.Refresh();
    const bool shown = window.NoteLabel()->isVisible();
    const QString note = window.NoteLabel()->text();
    ASSERT_TRUE(chattr("-i"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(note.contains("read-only")) << note.toStdString();
    EXPECT_TRUE(note.contains(Path())) << note.toStdString();
    EXPECT_FALSE(note.contains("attempt to write")) << note.toStdString();
    // Mended: a write works again without a restart, and the note goes.
    ASSERT_TRUE(m_lib.RemoveRecords(m_ids));
    window.Refresh();
    EXPECT_TRUE(window.NoteLabel()->isHidden());
}

} // namespace
