// The downloaded table saved, opened again, exported and printed; a real-time file drawn as
// the chart.
#include "ProgramFixture.h"

#include "data/DataFiles.h"

#include <QChart>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtPrintSupport/QPrinter>

namespace e2e {
namespace {

class Files : public ProgramFixture {
protected:
    static FileDialogResult Chosen(const QString& path, int filter = 0) {
        return FileDialogResult{true, path, filter};
    }
    static QByteArray Contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Save and Open go through the main window and are posted to the text data page.
    void Save(const QString& path) {
        m_fileAnswers.push_back(Chosen(path));
        m_frame->OnSave();
        Drain();
    }
    void Open(const QString& path) {
        m_fileAnswers.push_back(Chosen(path));
        m_frame->OnOpen();
        Drain();
    }
};

TEST_F(Files, ADownloadSavedAsHistoryFileOpensAgainAsTheSameTable) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    const Table downloaded = TableOf(Store());
    ASSERT_FALSE(downloaded.empty());

    Save(Path("history"));
    ASSERT_EQ(m_fileRequests.size(), 1u);
    EXPECT_EQ(m_fileRequests[0].mode, FileDialogRequest::Mode::Save);
    EXPECT_EQ(m_fileRequests[0].filters, QStringList{" (*.hif)"});
    const QByteArray saved = Contents(Path("history.hif"));
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(saved.endsWith('\0'));
    EXPECT_EQ(gbk::ToUnicode(m_status.back()), Path("history.hif"));

    // Disconnected and after a restart of the table, the file brings the same rows back.
    m_frame->OnLink();
    Drain();
    ASSERT_FALSE(g_bConnected);
    Open(Path("history.hif"));
    EXPECT_EQ(TableOf(Store()), downloaded);
    EXPECT_EQ(g_nRecordCount, int(downloaded.size()));
    EXPECT_EQ(g_nReadMode, READ_HISTORY);
    EXPECT_EQ(TabTitles(), std::vector<QString>{gbk::ToUnicode(Texts().m_strTabHistory)});
    EXPECT_EQ(gbk::ToUnicode(m_status.back()), Path("history.hif"));
    EXPECT_EQ(g_pPage1->Files().FilePath(), Path("history.hif"));

    // Saved again, the file stays the same byte for byte.
    Save(Path("again.hif"));
    EXPECT_EQ(Contents(Path("again.hif")), saved);
    EXPECT_TRUE(m_boxes.size() == 1u); // only the download's end box
}

TEST_F(Files, ARealTimeFileIsListedAndDrawnOnTheGraphicPage) {
    // A real-time file of the meter's records.
    std::vector<MeasurementRecord> records;
    int number = 0;
    for (const metersim::StoredRecord& rec : m_sim->Records()) {
        MeasurementRecord r;
        r[COL_NO] = QByteArray::number(++number);
        r[COL_WAVELENGTH] = QByteArray::number(rec.wavelengthNm);
        r[COL_LINEAR] = rec.linear;
        r[COL_LOG] = rec.log;
        r[COL_TEST_TIME] = "20" + rec.time;
        records.push_back(r);
    }
    records[1][COL_DESCRIPTION] = "splice";
    {
        QFile f(Path("readings.ref"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datafiles::WriteRealTimeFile(records));
    }

    Open(Path("readings.ref"));
    EXPECT_EQ(g_nReadMode, READ_REALTIME);
    ASSERT_EQ(Store().RowCount(), int(records.size()));
    for (int r = 0; r < Store().RowCount(); ++r)
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
            EXPECT_EQ(Store().CellText(r, c), records[r][c]) << r << "," << c;
    EXPECT_EQ(TabTitles(), (std::vector<QString>{gbk::ToUnicode(Texts().m_strTabRealTime),
                                                 gbk::ToUnicode(Texts().m_strTabGraphic)}));

    // The chart: one point per record, the power in whole dBm, under the file's name.
    std::vector<int> expected;
    for (const MeasurementRecord& r : records)
        expected.push_back(datafiles::AtoiValue(r[COL_LOG]));
    EXPECT_EQ(g_pPage2->Data().Plotted(), expected);
    ASSERT_EQ(g_pPage2->Series()->count(), int(expected.size()));
    for (int i = 0; i < g_pPage2->Series()->count(); ++i)
        EXPECT_EQ(g_pPage2->Series()->at(i).y(), expected[i]) << i;
    EXPECT_EQ(g_pPage2->HeaderText(), CGraphData::HeaderPrefix() + Path("readings.ref"));

    // The user clicks the graphic tab, then the first tab again.
    EXPECT_FALSE(g_pPage2->isVisible());
    QTest::mouseClick(Tabs(), Qt::LeftButton, Qt::NoModifier, Tabs()->tabRect(1).center());
    EXPECT_TRUE(g_pPage2->isVisible());
    EXPECT_FALSE(g_pPage1->isVisible());
    QTest::mouseClick(Tabs(), Qt::LeftButton, Qt::NoModifier, Tabs()->tabRect(0).center());
    EXPECT_TRUE(g_pPage1->isVisible());
    EXPECT_FALSE(g_pPage2->isVisible());

    // A download afterwards clears the graph page's tab and shows the text page.
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    EXPECT_EQ(TabTitles(), std::vector<QString>{gbk::ToUnicode(Texts().m_strTabHistory)});
    EXPECT_TRUE(g_pPage1->isVisible());
}

TEST_F(Files, ExportWritesTheTableAsShown) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    m_fileAnswers.push_back(Chosen(Path("table"), 1)); // the CSV entry
    m_frame->OnExport();
    Drain();
    const QList<QByteArray> lines = Contents(Path("table.csv")).split('\n');
    ASSERT_EQ(lines.size(), Store().RowCount() + 2); // title line, rows, nothing after the last
    EXPECT_EQ(lines[0],
              "No.,Wavelength,Linear power,Logarithm power(dBm),Test time,Description,\r");
    EXPECT_TRUE(lines[1].startsWith("1,")) << lines[1].constData();

    m_fileAnswers.push_back(Chosen(Path("table"), 0)); // the workbook entry
    m_frame->OnExport();
    Drain();
    const QByteArray workbook = Contents(Path("table.xlsx"));
    EXPECT_TRUE(workbook.startsWith("PK")) << "a zip container";
    EXPECT_EQ(m_boxes.size(), 1u); // only the download's end box
}

TEST_F(Files, PrintWritesTheReportOfTheTable) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    const QString pdf = Path("report.pdf");
    m_onPrintDialog = [pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    m_frame->OnPrint();
    EXPECT_EQ(m_printDialogs, 1);
    const QByteArray written = Contents(pdf);
    ASSERT_GT(written.size(), 1000);
    EXPECT_TRUE(written.startsWith("%PDF"));

    // The report's text holds the title and the rows.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (!pdftotext.isEmpty()) {
        QProcess p;
        p.start(pdftotext, {pdf, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(30000));
        // The text as the PDF's words give it: runs of blanks as one.
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        EXPECT_TRUE(text.contains(gbk::ToUnicode(Texts().m_strReportTitle).simplified()))
            << text.toStdString();
        EXPECT_TRUE(text.contains(gbk::ToUnicode(Store().CellText(0, COL_TEST_TIME))))
            << text.toStdString();
    }

    // Cancelling the dialog prints nothing.
    QFile::remove(pdf);
    m_onPrintDialog = nullptr;
    m_frame->OnPrint();
    EXPECT_EQ(m_printDialogs, 2);
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
} // namespace e2e
