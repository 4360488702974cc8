// The spreadsheet export: CSV bytes, and workbooks read back with a real reader (python3 with
// openpyxl), driven through the export command with scripted dialogs and message boxes.
#include "TestPython.h"
#include "common/FileDialogSeam.h"
#include "common/MessageBoxSeam.h"
#include "common/MessageTexts.h"
#include "data/CsvExport.h"
#include "data/DataFileCommands.h"
#include "data/RecordStore.h"
#include "data/RowVerdicts.h"
#include "data/XlsxExport.h"

#include "ScriptedSeams.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <deque>

#include <gtest/gtest.h>

namespace {

// An unreadable file gives a marker text instead of an empty array, so a comparison tells a file
// that was not written from one written with no bytes.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// WriteOnly truncates, so an existing file ends up holding exactly these bytes. A failed ASSERT
// leaves just this helper, and the calling test runs on with the failure recorded.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A table of titles and rows, kept in a record store as the page keeps it.
void Fill(CRecordStore& store, const QList<QByteArray>& titles,
          const QList<QList<QByteArray>>& rows) {
    // The position in the title list becomes the column index, and the same index addresses the
    // cells below.
    for (int c = 0; c < titles.size(); ++c)
        store.InsertColumn(c, titles[c], 100);
    for (const auto& cells : rows) {
        // The first cell goes in with InsertRow and the loop starts at column 1, using the row
        // index InsertRow returned. value(0) gives an empty array for a row without cells, where
        // [0] would be out of range.
        const int r = store.InsertRow(store.RowCount(), cells.value(0));
        for (int c = 1; c < cells.size(); ++c)
            store.SetCellText(r, c, cells[c]);
    }
}

// The second title is 波长 in GBK: CSV has to carry these four bytes unchanged, while the workbook
// has to give them back as Unicode text.
const QList<QByteArray> kTitles = {
    "No.", "\xB2\xA8\xB3\xA4", "Linear power", "Logarithm power(dBm)", "Test time", "Description"};
// The rows cover an empty last cell, a description in GBK bytes and a plain one. Values such as
// 1310 and -16.88 are text here and have to stay text in the workbook.
const QList<QList<QByteArray>> kRows = {
    {"1", "1310", "23.45uW", "-16.88", "2023/05/06 10:11:12", ""},
    {"2", "1490", "1.234mW", "0.91", "2023/05/06 10:11:13", "\xB9\xE2\xCF\xCB"},
    {"3", "1550", "0.5nW", "-63.01", "2023/05/06 10:11:14", "end"},
};

// ---- CSV ----

TEST(CsvExport, FieldsAreQuotedOnlyWhenTheyMustBe) {
    // cell is the raw content and field the bytes expected in the CSV line, without the comma that
    // follows each field.
    struct Case {
        QByteArray cell, field;
    };
    // A comma, a quote, a CR or an LF calls for quotes, and a lone CR or LF is enough. Quotes
    // inside are doubled, so say "hi" becomes "say ""hi""". Line breaks stay in the quoted field
    // as they are, and blanks at the ends neither cause quoting nor get trimmed.
    const Case cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"\xB2\xA8\xB3\xA4 1310", "\xB2\xA8\xB3\xA4 1310"}, // GBK bytes as they stand
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line1\r\nline2", "\"line1\r\nline2\""},
        {"cr\ronly", "\"cr\ronly\""},
        {"lf\nonly", "\"lf\nonly\""},
        {" lead and trail ", " lead and trail "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csvexport::Field(c.cell), c.field) << c.cell.constData();
}

TEST(CsvExport, TitleLineThenOneLinePerRow) {
    CRecordStore store;
    Fill(store, {"No.", "Description"}, {{"1", "a,b"}, {"2", "q\"x"}, {"3", "two\r\nlines"}});
    // A comma follows the last field too, so two columns give two commas before the CR LF. The
    // line break inside row 3 stays within its quotes and does not start a new record.
    EXPECT_EQ(csvexport::BuildCsv(store), QByteArray("No.,Description,\r\n"
                                                     "1,\"a,b\",\r\n"
                                                     "2,\"q\"\"x\",\r\n"
                                                     "3,\"two\r\nlines\",\r\n"));
}

TEST(CsvExport, EmptyListGivesTheTitleLineOnly) {
    CRecordStore store;
    Fill(store, kTitles, {});
    EXPECT_EQ(csvexport::BuildCsv(store),
              QByteArray("No.,\xB2\xA8\xB3\xA4,Linear power,Logarithm power(dBm),Test time,"
                         "Description,\r\n"));
    CRecordStore noColumns;
    // Even a store without columns gives a title line, which is then nothing but its line end.
    EXPECT_EQ(csvexport::BuildCsv(noColumns), QByteArray("\r\n"));
}

TEST(CsvExport, SystemParametersGiveTenColumns) {
    CRecordStore store;
    QList<QByteArray> titles = {"Wavelength", "Wavelength calibration value"};
    for (int k = 0; k < 8; ++k)
        titles << "Range " + QByteArray::number(k) + " calibration value";
    Fill(
        store, titles,
        {{"1310", "0.12     ", "0.10", "0.21", "-0.32", "1.43", "-2.54", "3.65", "-4.76", "5.87"}});
    // Splitting at LF leaves the CR on the end of each line, which is why the expected data line
    // below ends in \r.
    const QList<QByteArray> lines = csvexport::BuildCsv(store).split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last LF
    // Ten fields give ten commas instead of nine because each field, the last included, is
    // followed by one.
    EXPECT_EQ(lines[0].count(','), 10);
    // The five blanks after 0.12 are part of the cell and pass through; the exporter does not trim
    // values.
    EXPECT_EQ(lines[1], "1310,0.12     ,0.10,0.21,-0.32,1.43,-2.54,3.65,-4.76,5.87,\r");
}

TEST(CsvExport, CsvIsAppendedWhenThePathLacksIt) {
    EXPECT_EQ(csvexport::CsvPath("data"), "data.csv");
    EXPECT_EQ(csvexport::CsvPath("/t/data"), "/t/data.csv");
    EXPECT_EQ(csvexport::CsvPath("/t/data.csv"), "/t/data.csv");
    // The extension does not have to come last: data.csv.old already holds .csv and stays as it
    // is.
    EXPECT_EQ(csvexport::CsvPath("/t/data.csv.old"), "/t/data.csv.old");
    // The match is case-sensitive, so .CSV does not count as the extension and .csv is added after
    // it.
    EXPECT_EQ(csvexport::CsvPath("/t/data.CSV"), "/t/data.CSV.csv");
    EXPECT_EQ(xlsxexport::XlsxPath("/t/book"), "/t/book.xlsx");
    EXPECT_EQ(xlsxexport::XlsxPath("/t/book.xlsx"), "/t/book.xlsx");
}

// ---- The export command ----

class FakePage : public IDataPageEffects {
public:
    // The caption is set to a known text so that the tests can check that message boxes take
    // theirs from the page texts.
    FakePage() { page.m_strMsgCaption = "Massage prompt"; }
    const CMainTexts& MainTexts() const override { return main; }
    const CPageTexts& PageTexts() const override { return page; }
    const CFileTexts& FileTexts() const override { return fileTexts; }
    // Calls that would change the page leave a short word in events. A test can then check both
    // that nothing happened and in which order things happened.
    void ShowStatusText(const QByteArray&) override { events.push_back("status"); }
    int TabCount() const override { return 1; }
    void DeleteTab(int) override { events.push_back("tab"); }
    void InsertTab(int, const QByteArray&) override { events.push_back("tab"); }
    void SelectTab(int) override { events.push_back("tab"); }
    void ApplyRecordsLayout() override { events.push_back("layout"); }
    void ApplySystemParamLayout() override { events.push_back("layout"); }
    CGraphData* GraphData() override { return nullptr; }
    void PostClearChart() override { events.push_back("clear chart"); }
    void PostPlotData() override { events.push_back("plot data"); }
    // The wait cursor has to be switched off again on success and on failure; the tests look for
    // the pair "wait", "restore".
    void SetWaitCursor(bool on) override { events.push_back(on ? "wait" : "restore"); }
    QObject* DialogOwner() const override { return nullptr; }

    CMainTexts main;
    CPageTexts page;
    // FileTexts() returns a reference to this member, so a test can assign another language
    // between two exports without building a new page.
    CFileTexts fileTexts = LoadFileTexts(LANG_EN_BRANDED);
    std::vector<std::string> events;
};

// What a reader sees in the workbook's first sheet.
QJsonObject ReadWorkbook(const QString& path) {
    // The first sheet is read as one rectangle from A1 to max_row and max_column; the + 1 is there
    // because range leaves out its end. The `or ""` turns empty cells into empty strings, so
    // expected rows can be written as plain text. Column widths come as first column, last column
    // and width, since one entry can cover a run of columns.
    static const char script[] = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells, align = [], []
for r in range(1, ws.max_row + 1):
    cells.append([ws.cell(row=r, column=c).value or "" for c in range(1, ws.max_column + 1)])
    align.append([[ws.cell(row=r, column=c).alignment.horizontal,
                   ws.cell(row=r, column=c).alignment.vertical]
                  for c in range(1, ws.max_column + 1)])
widths = [[d.min, d.max, d.width] for d in ws.column_dimensions.values()]
print(json.dumps({"sheets": wb.sheetnames, "max_row": ws.max_row, "max_column": ws.max_column,
                  "cells": cells, "align": align, "widths": widths}))
)";
    const QString python = testsupport::PythonWithOpenpyxl();
    EXPECT_FALSE(python.isEmpty()) << "python3 with openpyxl is needed to read the workbooks";
    // EXPECT records the failure without leaving the function, so the return is needed to keep an
    // empty program name from being started.
    if (python.isEmpty())
        return {};
    QProcess p;
    // With -c, Python puts "-c" in argv[0], so the path arrives as argv[1]. Passing it as an
    // argument of its own avoids any quoting inside the script.
    p.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), path});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    // If the script fails there is no JSON to parse and the object is empty; the callers' checks
    // then see 0 or empty arrays.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The width of column `col` (1-based) as the workbook declares it, or -1.
double WidthOf(const QJsonObject& book, int col) {
    // An entry applies to each column from its first to its last. An entry 1 to 16384, for
    // example, answers for column 100 although no cell there is filled.
    for (const auto& entry : book["widths"].toArray()) {
        const QJsonArray w = entry.toArray();
        if (w[0].toInt() <= col && col <= w[1].toInt())
            return w[2].toDouble();
    }
    return -1;
}

// Each test gets its own directory, store, page and scripted answers, so files and recorded boxes
// do not carry over from one test to the next. Member order matters: files is built from store and
// fake, and the references at the end bind to members of the two scripted objects, so these have
// to be declared first.
class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test writes into a
        // directory that could not be made.
        ASSERT_TRUE(m_dir.isValid());
        // The default answer is Ok, which is not a Yes: a test that expects an existing file to be
        // replaced has to queue MsgAnswer::Yes first.
        m_boxes.question = MsgAnswer::Ok;
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Queues one accepted file dialog and runs the command, which takes that answer. filter is the
    // zero-based position in the dialog's filter list: 0 is the workbook, 1 is CSV and 2 is the
    // entry for all files.
    void Export(const QString& path, int filter) {
        answers.push_back(FileDialogResult{true, path, filter});
        files.OnExportData();
    }

    QTemporaryDir m_dir;
    CRecordStore store;
    FakePage fake;
    CDataFileCommands files{store, fake};
    testsupport::ScriptedFileDialogs m_dialogs;
    testsupport::ScriptedBoxes m_boxes;
    std::deque<FileDialogResult>& answers = m_dialogs.answers;
    std::vector<FileDialogRequest>& requests = m_dialogs.requests;
    std::vector<MessageBoxRequest>& boxes = m_boxes.boxes;
    std::deque<MsgAnswer>& boxAnswers = m_boxes.answers; // in turn; Ok when none is left
};

TEST_F(ExportCommand, DialogOffersWorkbookThenCsv) {
    // No answer is queued, so the scripted dialog reports a cancel. The request is still recorded
    // and can be examined, while the checks at the end show that no file, event or box came of it.
    files.OnExportData(); // cancelled
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, FileDialogRequest::Mode::Save);
    // The dialog sees the typed name only; the command asks on the name it writes.
    EXPECT_FALSE(requests[0].confirmOverwrite);
    // The order is part of the behaviour, because the command chooses the format by the index of
    // the selected filter.
    EXPECT_EQ(requests[0].filters, (QStringList{"Excel (*.xlsx)", "csv (*.csv)", " (*.*)"}));
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
    EXPECT_TRUE(fake.events.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ExportCommand, CsvEntriesWriteCsvAndReplaceTheFile) {
    Fill(store, kTitles, kRows);
    // The CSV bytes themselves are fixed by the CsvExport tests; here it matters that the file
    // holds exactly what BuildCsv returns.
    const QByteArray expected = csvexport::BuildCsv(store);
    Export(Path("data"), 1);
    EXPECT_EQ(FileBytes(Path("data.csv")), expected);
    EXPECT_TRUE(boxes.empty());
    // data.csv exists from the first export, so the second one asks. Appending instead of
    // replacing would leave the table in the file twice.
    boxAnswers = {MsgAnswer::Yes};
    Export(Path("data.csv"), 1); // confirmed overwrite: replaced, not appended
    EXPECT_EQ(FileBytes(Path("data.csv")), expected);
    EXPECT_EQ(boxes.size(), 1u);
    Export(Path("all"), 2); // " (*.*)" exports CSV as well
    EXPECT_EQ(FileBytes(Path("all.csv")), expected);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), (QStringList{"all.csv", "data.csv"}));
    // The count is unchanged because all.csv was a new file, and a new file raises no question.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(fake.events.empty()); // no wait cursor, no status, no tabs
}

// An existing file is never replaced without a Yes, whether the user typed the extension or
// the command appended it; No writes nothing.
TEST_F(ExportCommand, AsksBeforeReplacingTheFileItWrites) {
    Fill(store, kTitles, kRows);
    // Two languages are used so that the question is shown to come from the page's current file
    // texts and not from a fixed string.
    const CFileTexts english = LoadFileTexts(LANG_EN_BRANDED);
    const CFileTexts chinese = LoadFileTexts(LANG_CN_GENERIC);
    struct Case {
        const char* typed;
        int filter;
        const char* written;
        // A reference to one of the two locals above, which have to outlive the case table.
        const CFileTexts& texts;
        const char* question; // UTF-8, %1 the path
    };
    const char* const askEnglish = "%1 already exists.\nDo you want to replace it?";
    const char* const askChinese = "%1 已存在。\n要替换它吗？";
    // The cases pair a typed name with the name that is written. Typing exp1 with filter 0 has to
    // ask about exp1.xlsx, which is the file at risk, and not about exp1.
    const Case cases[] = {
        {"exp1", 1, "exp1.csv", english, askEnglish},
        {"exp1.csv", 1, "exp1.csv", chinese, askChinese},
        {"exp1", 2, "exp1.csv", english, askEnglish},
        {"exp1", 0, "exp1.xlsx", chinese, askChinese},
        {"exp1.xlsx", 0, "exp1.xlsx", english, askEnglish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " -> " + c.written);
        fake.fileTexts = c.texts;
        const QString written = Path(QString::fromLatin1(c.written));
        // The file is put under the final name, so the question can arise only if the command
        // looks after adding the extension.
        WriteBytes(written, "old");
        const QString question = QString::fromUtf8(c.question).arg(written);

        // Boxes and events pile up over exports, so they are cleared to let each half of a case
        // count its own.
        boxes.clear();
        fake.events.clear();
        boxAnswers = {MsgAnswer::No};
        Export(Path(QString::fromLatin1(c.typed)), c.filter);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, question);
        EXPECT_EQ(boxes[0].caption, "Massage prompt");
        EXPECT_EQ(boxes[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(FileBytes(written), "old");
        // For the workbook cases this also shows that the question comes before the wait cursor is
        // set.
        EXPECT_TRUE(fake.events.empty()) << "nothing started";

        boxes.clear();
        boxAnswers = {MsgAnswer::Yes};
        Export(Path(QString::fromLatin1(c.typed)), c.filter);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, question);
        // It is enough here that the old content is gone; what the new file holds is checked in
        // other tests.
        EXPECT_NE(FileBytes(written), "old");
        QFile::remove(written);
    }
    // Each case removes the file it expects, so a file left here would have been written under
    // some other name, such as exp1 without an extension.
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportCommand, CsvWriteFailureIsReported) {
    Fill(store, kTitles, kRows);
    // The parent directories do not exist, so the file cannot be created. Nothing exists under
    // that name either, so the one box is the error and not the overwrite question.
    Export(Path("no/such/dir/data"), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "There is something wrong when the data is exported.");
    EXPECT_EQ(boxes[0].caption, "Massage prompt");
    EXPECT_EQ(boxes[0].icon, MsgIcon::Stop);
    EXPECT_EQ(boxes[0].buttons, MsgButtons::Ok);
}

TEST_F(ExportCommand, WorkbookHoldsTitlesAndCellsAndNothingElse) {
    Fill(store, kTitles, kRows);
    Export(Path("book"), 0);
    EXPECT_TRUE(boxes.empty());
    // Exactly one pair: the workbook export shows the wait cursor, while a CSV export leaves
    // events empty.
    EXPECT_EQ(fake.events, (std::vector<std::string>{"wait", "restore"}));
    const QJsonObject book = ReadWorkbook(Path("book.xlsx"));
    EXPECT_EQ(book["sheets"].toArray(), (QJsonArray{"TestSheet"}));
    // One title row plus three data rows make 4.
    EXPECT_EQ(book["max_row"].toInt(), 4); // A1..F4
    EXPECT_EQ(book["max_column"].toInt(), 6);
    const QJsonArray cells = book["cells"].toArray();
    const QJsonArray titles = {"No.",          QString::fromUtf8("波长"),
                               "Linear power", "Logarithm power(dBm)",
                               "Test time",    "Description"};
    EXPECT_EQ(cells[0].toArray(), titles);
    // The expected values are JSON strings, and a JSON number does not equal a string. The check
    // therefore also proves that 1310 and -16.88 were stored as text cells.
    EXPECT_EQ(cells[1].toArray(),
              (QJsonArray{"1", "1310", "23.45uW", "-16.88", "2023/05/06 10:11:12", ""}));
    // The GBK bytes of the description arrive as Unicode characters, so the export converts cell
    // text as well as titles.
    EXPECT_EQ(cells[2].toArray()[5].toString(), QString::fromUtf8("光纤"));
    EXPECT_EQ(cells[3].toArray()[5].toString(), "end");
    for (const auto& row : book["align"].toArray())
        for (const auto& cell : row.toArray())
            EXPECT_EQ(cell.toArray(), (QJsonArray{"left", "top"}));
    // Width 20 as the workbook stores it: 20 characters plus the cell padding.
    for (int col : {1, 6, 7, 100, 16384}) {
        // Columns 7, 100 and 16384 lie beyond the six filled ones, and 16384 is the last column a
        // sheet can have, so the width is shown to hold for the whole sheet.
        const double width = WidthOf(book, col);
        EXPECT_GE(width, 20.0) << col;
        EXPECT_LT(width, 21.0) << col;
    }
}

TEST_F(ExportCommand, EmptyListGivesTheTitleRowOnly) {
    Fill(store, kTitles, {});
    Export(Path("empty.xlsx"), 0);
    const QJsonObject book = ReadWorkbook(Path("empty.xlsx"));
    EXPECT_EQ(book["max_row"].toInt(), 1);
    EXPECT_EQ(book["max_column"].toInt(), 6);
    // The typed name already ends in .xlsx, so the extension must not be added a second time.
    EXPECT_FALSE(QFile::exists(Path("empty.xlsx.xlsx")));
}

TEST_F(ExportCommand, WorkbookWithTenSystemParameterColumns) {
    QList<QByteArray> titles = {"Wavelength", "Wavelength calibration value"};
    for (int k = 0; k < 8; ++k)
        titles << "Range " + QByteArray::number(k) + " calibration value";
    Fill(store, titles, {{"1310", "0.12", "1", "2", "3", "4", "5", "6", "7", "8"}});
    Export(Path("sys"), 0);
    const QJsonObject book = ReadWorkbook(Path("sys.xlsx"));
    EXPECT_EQ(book["max_row"].toInt(), 2);
    EXPECT_EQ(book["max_column"].toInt(), 10);
    // The indices are zero-based and count the title row: [1] is the first data row and [9] the
    // tenth column.
    EXPECT_EQ(book["cells"].toArray()[1].toArray()[9].toString(), "8");
}

TEST_F(ExportCommand, WorkbookFailureIsReportedAndTheOldFileStays) {
    Fill(store, kTitles, kRows);
    Export(Path("no/such/dir/book"), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "There is something wrong when the data is exported.");
    EXPECT_EQ(boxes[0].caption, "Massage prompt");
    EXPECT_EQ(boxes[0].icon, MsgIcon::Stop);
    // The cursor has to come back on the failure path too, or the application would go on looking
    // busy after the error.
    EXPECT_EQ(fake.events, (std::vector<std::string>{"wait", "restore"})); // cursor restored

    // A directory in the way of the chosen name: nothing replaces it.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("taken.xlsx"));
    Export(Path("taken.xlsx"), 0);
    // The count runs on from the first failure, so this export adds one box.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(QFileInfo(Path("taken.xlsx")).isDir());
}

TEST_F(ExportCommand, ExportChangesNothingElse) {
    Fill(store, kTitles, kRows);
    Export(Path("x"), 0);
    // The same typed name with another filter gives a second file beside the first. The extension
    // is added before the check for an existing file, so x.xlsx does not make the CSV export ask.
    Export(Path("x"), 1);
    EXPECT_EQ(store.RowCount(), 3);
    EXPECT_EQ(store.ColumnCount(), 6);
    // The conversion to Unicode works on what goes into the workbook; the store keeps its GBK
    // bytes.
    EXPECT_EQ(store.CellText(1, 5), "\xB9\xE2\xCF\xCB");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), (QStringList{"x.csv", "x.xlsx"}));
}

// ---- The pass/fail summary sheet ----

// The cells of one sheet (numbers as numbers, empty cells as null) and the sheet names.
QJsonObject ReadSheet(const QString& path, int sheet) {
    // Unlike ReadWorkbook, this script does not replace empty values with "". The summary holds
    // counts, and `or ""` would turn a count of 0 into an empty string, so 0 and an empty cell
    // could no longer be told apart.
    static const char script[] = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[int(sys.argv[2])]
cells = [[ws.cell(row=r, column=c).value for c in range(1, ws.max_column + 1)]
         for r in range(1, ws.max_row + 1)]
print(json.dumps({"sheets": wb.sheetnames, "cells": cells}))
)";
    const QString python = testsupport::PythonWithOpenpyxl();
    EXPECT_FALSE(python.isEmpty()) << "python3 with openpyxl is needed to read the workbooks";
    if (python.isEmpty())
        return {};
    QProcess p;
    // The sheet number is zero-based and travels as text; the script turns it back with int().
    p.start(python,
            {QStringLiteral("-c"), QString::fromLatin1(script), path, QString::number(sheet)});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The members of two workbooks compared byte by byte, the creation time of the document
// properties aside (the writer stamps the time of writing). "" when equal, else what differs.
// With `member` only that member is compared.
QString CompareWorkbooks(const QString& a, const QString& b, const QString& member = {}) {
    // A workbook is a zip archive, so its members are compared after unpacking, each under its
    // name. A member found in just one of the two yields None on the other side and is listed as a
    // difference. In docProps/core.xml both the created and the modified element are cut out,
    // since two exports made at different seconds would otherwise never match.
    static const char script[] = R"(
import re, sys, zipfile
def members(path):
    with zipfile.ZipFile(path) as z:
        out = {}
        for n in z.namelist():
            data = z.read(n)
            if n == "docProps/core.xml":
                data = re.sub(rb"<dcterms:(created|modified)[^>]*>[^<]*</dcterms:\1>", b"", data)
            out[n] = data
        return out
a, b = members(sys.argv[1]), members(sys.argv[2])
only = sys.argv[3] if len(sys.argv) > 3 else ""
if only:
    a, b = {only: a.get(only)}, {only: b.get(only)}
diff = sorted(n for n in set(a) | set(b) if a.get(n) != b.get(n))
print(" ".join(diff))
)";
    const QString python = testsupport::PythonWithOpenpyxl();
    // A non-empty text, so that a test expecting "" fails when no comparison could be made.
    if (python.isEmpty())
        return QStringLiteral("no python3");
    QStringList args = {QStringLiteral("-c"), QString::fromLatin1(script), a, b};
    // The script tests the length of argv, so without a member name it compares the whole
    // archives.
    if (!member.isEmpty())
        args << member;
    QProcess p;
    p.start(python, args);
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    // print ends its output with a line feed even for an empty list; trimming brings that back to
    // "".
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// One row for each outcome under limits of -27 to -8 dBm at 1490 nm. -27.00 lies on the limit and
// passes, -27.01 fails below it, and -3.00 fails above the upper one. 1310 nm has no limit in the
// profile, and LOW is not a number and counts as no value. The last row has an empty No. to show
// how such a row is named in the list of failures.
const QList<QList<QByteArray>> kJudgedRows = {
    {"1", "1490", "1.00uW", "-27.00", "2023/05/06 10:11:12", ""},
    {"2", "1490", "1.00uW", "-27.01", "2023/05/06 10:11:13", "far end"},
    {"3", "1310", "1.00uW", "-10.00", "2023/05/06 10:11:14", ""},
    {"4", "1490", "1.00uW", "LOW", "2023/05/06 10:11:15", ""},
    {"", "1490", "1.00uW", "-3.00", "2023/05/06 10:11:16", ""},
};

class SummaryExport : public ExportCommand {
protected:
    void UseProfile(const limits::LimitProfile& profile) {
        // The lambda holds its own copy of the profile, so the caller's object may go away. The
        // store is reached through this and summarised when the source is called, so rows changed
        // after UseProfile still count.
        files.SetSummarySource([this, profile]() -> std::optional<xlsxexport::SummarySheet> {
            std::optional<limits::LimitSummary> s = SummariseTable(store, profile);
            // A table that cannot be summarised gives no sheet at all, not an empty one.
            if (!s)
                return std::nullopt;
            return xlsxexport::SummarySheet{*s, limits::LoadLimitTexts(LANG_EN_GENERIC)};
        });
    }
};

TEST_F(SummaryExport, TheSummarySheetFollowsTestSheet) {
    Fill(store, kTitles, kJudgedRows);
    UseProfile(limits::BuiltInProfiles().at(0));
    Export(Path("judged"), 0);
    EXPECT_TRUE(boxes.empty());

    const QJsonObject test = ReadSheet(Path("judged.xlsx"), 0);
    EXPECT_EQ(test["sheets"].toArray(), (QJsonArray{"TestSheet", "Summary"}));
    const QJsonArray testCells = test["cells"].toArray();
    ASSERT_EQ(testCells.size(), 6);
    // Index 2 is the second data row, as row 0 holds the titles. Failing the limit leaves its
    // cells as they were.
    EXPECT_EQ(testCells[2].toArray(),
              (QJsonArray{"2", "1490", "1.00uW", "-27.01", "2023/05/06 10:11:13", "far end"}));

    const QJsonArray cells = ReadSheet(Path("judged.xlsx"), 1)["cells"].toArray();
    // A default-made QJsonValue is null, which is how the script reports an empty cell.
    const QJsonValue null;
    // The sheet is read as a rectangle, so short rows are filled up to eight cells with null. At
    // 1490 nm, 1 pass, 2 fails, 0 without a limit and 1 without a value make 4 rows; with the one
    // row at 1310 nm the totals are 1 + 2 + 1 + 1 = 5. Failed rows are listed by their No.; the
    // fifth row has none and appears by its position, as [5].
    const QJsonArray expected = {
        QJsonArray{"Profile", "GPON class B+ ONU receive", null, null, null, null, null, null},
        QJsonArray{null, null, null, null, null, null, null, null},
        QJsonArray{"Wavelength (nm)", "Lowest (dBm)", "Highest (dBm)", "Pass", "Fail",
                   "No limit for this wavelength", "No value", "Rows"},
        QJsonArray{1310, null, null, 0, 0, 1, 0, 1},
        QJsonArray{1490, -27, -8, 1, 2, 0, 1, 4},
        QJsonArray{"Total", null, null, 1, 2, 1, 1, 5},
        QJsonArray{null, null, null, null, null, null, null, null},
        QJsonArray{"Failed rows (No.)", "Rows without a value (No.)", null, null, null, null, null,
                   null},
        QJsonArray{"2", "4", null, null, null, null, null, null},
        QJsonArray{"[5]", null, null, null, null, null, null, null},
    };
    // Fatal, because the loop indexes cells by the expected row count.
    ASSERT_EQ(cells.size(), expected.size());
    for (qsizetype r = 0; r < expected.size(); ++r)
        EXPECT_EQ(cells[r].toArray(), expected[r].toArray()) << r;

    // TestSheet is the very sheet the export writes without a summary.
    ASSERT_TRUE(xlsxexport::ExportXlsx(store, Path("plain.xlsx")).Ok());
    EXPECT_EQ(CompareWorkbooks(Path("judged.xlsx"), Path("plain.xlsx"), "xl/worksheets/sheet1.xml"),
              "");
    // The whole workbooks have to differ, which also shows that the comparison notices an added
    // sheet.
    EXPECT_NE(CompareWorkbooks(Path("judged.xlsx"), Path("plain.xlsx")), ""); // the summary
}

TEST_F(SummaryExport, WithoutAProfileTheWorkbookIsTheOneWrittenToday) {
    Fill(store, kTitles, kJudgedRows);
    // A source that has no summary (no profile chosen) and no source at all.
    files.SetSummarySource([] { return std::optional<xlsxexport::SummarySheet>(); });
    Export(Path("none"), 0);
    // An empty function takes the source away again, so the next export runs without one.
    files.SetSummarySource({});
    Export(Path("unset"), 0);
    ASSERT_TRUE(xlsxexport::ExportXlsx(store, Path("today.xlsx")).Ok());
    // Here the whole archives are compared, so a leftover such as an extra style or an empty
    // second sheet would show up as well.
    EXPECT_EQ(CompareWorkbooks(Path("none.xlsx"), Path("today.xlsx")), "");
    EXPECT_EQ(CompareWorkbooks(Path("unset.xlsx"), Path("today.xlsx")), "");
    EXPECT_EQ(ReadSheet(Path("none.xlsx"), 0)["sheets"].toArray(), (QJsonArray{"TestSheet"}));

    // A profile changes nothing of CSV.
    const QByteArray csv = csvexport::BuildCsv(store);
    // The profile is set after the expected CSV was built and before the export, so any effect of
    // it on the file would break the equality.
    UseProfile(limits::BuiltInProfiles().at(0));
    Export(Path("judged"), 1);
    EXPECT_EQ(FileBytes(Path("judged.csv")), csv);
}

TEST_F(SummaryExport, SystemParametersGetNoSummary) {
    QList<QByteArray> titles = {"Wavelength", "Wavelength calibration value"};
    for (int k = 0; k < 8; ++k)
        titles << "Range";
    // 1490 is a wavelength the profile does judge, so the summary is missing because of the
    // table's layout and not for want of a limit.
    Fill(store, titles, {{"1490", "0.12", "1", "2", "3", "4", "5", "6", "7", "8"}});
    UseProfile(limits::BuiltInProfiles().at(0));
    Export(Path("sys"), 0);
    EXPECT_EQ(ReadSheet(Path("sys.xlsx"), 0)["sheets"].toArray(), (QJsonArray{"TestSheet"}));
}

} // namespace
