// Save, Open and their effects on the program, driven through the file dialog and message box
// seams with a fake page (IDataPageEffects) that keeps tabs, layouts, status texts and the
// graph's buffer the way the real page does.
#include "common/FileDialogSeam.h"
#include "common/MessageBoxSeam.h"
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/DataFileCommands.h"
#include "data/DataFiles.h"
#include "data/RecordStore.h"
#include "text/GbkCodec.h"

#include "ScriptedSeams.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <deque>

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

QByteArray Fixture(const char* name) {
    QFile f(QStringLiteral(PM_TEST_FIXTURE_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A real-time line as the format lays it out.
QByteArray RefLine(int no, const QByteArray& log) {
    return QByteArray("\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4:2023/05/06 10:11:12       No.:") +
           QByteArray::number(no) +
           "       \xB1\xB8\xD7\xA2:        \xB2\xA8\xB3\xA4:1310 nm     "
           "\xCF\xDF\xD0\xD4\xB9\xA6\xC2\xCA:1uW     \xB6\xD4\xCA\xFD\xB9\xA6\xC2\xCA:" +
           log + " dBm     \r\n";
}

QByteArray RefFile(int records, const QByteArray& log = "-16.88") {
    QByteArray out;
    for (int i = 1; i <= records; ++i)
        out += RefLine(i, log);
    return out + QByteArray(1, '\0');
}

// The page as the commands see it.
class FakePage : public IDataPageEffects {
public:
    explicit FakePage(CRecordStore& store) : m_store(store) {
        main.m_strTabTextData = "Text data";
        main.m_strTabRealTime = "Read real-time data";
        main.m_strTabHistory = "Read history data";
        main.m_strTabSysPara = "Read system parameters";
        main.m_strTabGraphic = "Graphic data";
        main.m_strColNo = "No.";
        page.m_strMsgCaption = "Massage prompt";
        tabs = {main.m_strTabTextData};
    }

    const CMainTexts& MainTexts() const override { return main; }
    const CPageTexts& PageTexts() const override { return page; }
    const CFileTexts& FileTexts() const override { return fileTexts; }
    void ShowStatusText(const QByteArray& text) override {
        status.push_back(text);
        events.push_back("status");
    }
    int TabCount() const override { return static_cast<int>(tabs.size()); }
    void DeleteTab(int index) override {
        if (index >= 0 && index < TabCount())
            tabs.erase(tabs.begin() + index);
    }
    void InsertTab(int index, const QByteArray& title) override {
        tabs.insert(tabs.begin() + std::clamp(index, 0, TabCount()), title);
    }
    void SelectTab(int index) override { selected = index; }
    void ApplyRecordsLayout() override {
        Layout(MEASUREMENT_COLUMNS);
        events.push_back("records layout");
    }
    void ApplySystemParamLayout() override {
        Layout(SYSTEM_PARAM_COLUMNS);
        events.push_back("system layout");
    }
    CGraphData* GraphData() override { return hasGraph ? &graph : nullptr; }
    void PostClearChart() override { events.push_back("clear chart"); }
    void PostPlotData() override {
        events.push_back("plot data");
        plottedRowsAtPost = graph.RowCount();
    }
    void SetWaitCursor(bool on) override { events.push_back(on ? "wait" : "restore"); }
    QObject* DialogOwner() const override { return nullptr; }

    void Layout(int columns) {
        m_store.DeleteAllRows();
        for (int i = 0; i < 10; ++i)
            m_store.DeleteColumn(0);
        for (int c = 0; c < columns; ++c)
            m_store.InsertColumn(c, "col" + QByteArray::number(c), 100);
    }

    CMainTexts main;
    CPageTexts page;
    CFileTexts fileTexts = LoadFileTexts(LANG_EN_BRANDED);
    std::vector<QByteArray> tabs;
    int selected = -1;
    std::vector<QByteArray> status;
    std::vector<std::string> events;
    CGraphData graph;
    bool hasGraph = true;
    int plottedRowsAtPost = -1;

private:
    CRecordStore& m_store;
};

class DataFileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        g_nReadMode = READ_IDLE;
        g_nRecordCount = 0;
        g_bParaFileShown = false;
        m_fake.Layout(MEASUREMENT_COLUMNS);
        m_boxes.question = MsgAnswer::Ok;
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }
    void Choose(const QString& path, int filter = 0) { m_dialogs.Choose(path, filter); }
    void Cancel() { m_dialogs.Cancel(); }

    void AddRows(const std::vector<MeasurementRecord>& rows) {
        for (const auto& r : rows) {
            const int row = store.InsertRow(store.RowCount(), r[COL_NO]);
            for (int c = 1; c < MEASUREMENT_COLUMNS; ++c)
                store.SetCellText(row, c, r[c]);
        }
        g_nRecordCount = store.RowCount();
    }
    std::vector<QByteArray> Row(int r) const {
        std::vector<QByteArray> cells;
        for (int c = 0; c < store.ColumnCount(); ++c)
            cells.push_back(store.CellText(r, c));
        return cells;
    }
    // Opens `path` through the dialog.
    void Open(const QString& path) {
        Choose(path);
        files.OnOpenData();
    }

    QTemporaryDir m_dir;
    CRecordStore store;
    FakePage m_fake{store};
    CDataFileCommands files{store, m_fake};
    testsupport::ScriptedFileDialogs m_dialogs;
    testsupport::ScriptedBoxes m_boxes;
    std::deque<FileDialogResult>& answers = m_dialogs.answers;
    std::vector<FileDialogRequest>& requests = m_dialogs.requests;
    std::vector<MessageBoxRequest>& boxes = m_boxes.boxes;
};

std::vector<MeasurementRecord> ThreeRows() {
    return datafiles::ReadMeasurementRecords(Fixture("realtime_3.ref"),
                                             datafiles::MeasurementFileKind::RealTime)
        .records;
}

// ---- Save ----

TEST_F(DataFileCommandsTest, SaveByReadMode) {
    AddRows(ThreeRows());
    const QByteArray history = datafiles::WriteHistoryFile(ThreeRows());
    struct Case {
        int mode;
        int rowsKind;
        const char* filter;
        const char* file;
        QByteArray bytes;
    };
    // Real-time and history modes name the file kind; in any other mode (the link was taken
    // down, the clock was set) the rows are saved as the kind they are.
    const Case cases[] = {
        {READ_REALTIME, READ_HISTORY, " (*.ref)", "a.ref", Fixture("realtime_3.ref")},
        {READ_HISTORY, READ_REALTIME, " (*.hif)", "b.hif", history},
        {READ_IDLE, READ_HISTORY, " (*.hif)", "c.hif", history},
        {READ_IDLE, READ_REALTIME, " (*.ref)", "d.ref", Fixture("realtime_3.ref")},
        {READ_CLOCK, READ_HISTORY, " (*.hif)", "e.hif", history},
        {7, READ_HISTORY, " (*.hif)", "f.hif", history},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        requests.clear();
        m_fake.status.clear();
        g_nReadMode = c.mode;
        files.SetRowsKind(c.rowsKind);
        Choose(Path(QString::fromLatin1(c.file).chopped(4)));
        files.OnSaveData();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].mode, FileDialogRequest::Mode::Save);
        EXPECT_EQ(requests[0].filters, QStringList{QString::fromLatin1(c.filter)});
        EXPECT_FALSE(requests[0].confirmOverwrite);
        EXPECT_EQ(FileBytes(Path(c.file)), c.bytes);
        EXPECT_EQ(m_fake.status, std::vector<QByteArray>{gbk::FromUnicode(Path(c.file))});
        EXPECT_EQ(g_nReadMode, c.mode); // Save changes no state
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), std::size(cases));
    EXPECT_TRUE(boxes.empty());
}

// Save never does nothing silently: with nothing savable on screen it says so, in the
// interface language, and writes nothing.
TEST_F(DataFileCommandsTest, SaveWithNothingToSaveSaysSo) {
    const CFileTexts english = LoadFileTexts(LANG_EN_GENERIC);
    const CFileTexts chinese = LoadFileTexts(LANG_CN_BRANDED);
    struct Case {
        const char* what;
        int mode;
        bool rows;
        bool paraFile;
        const CFileTexts& texts;
        QString want;
    };
    const Case cases[] = {
        {"idle, empty list", READ_IDLE, false, false, english,
         QStringLiteral("There is no data to save.")},
        {"clock, empty list", READ_CLOCK, false, false, chinese,
         QString::fromUtf8("没有可保存的数据。")},
        // An unplug during a download can leave the history mode with no row.
        {"history, empty list", READ_HISTORY, false, false, english,
         QStringLiteral("There is no data to save.")},
        {"real-time, empty list", READ_REALTIME, false, false, chinese,
         QString::fromUtf8("没有可保存的数据。")},
        {"system parameters while idle", READ_IDLE, true, true, english,
         QStringLiteral(
             "System parameters are not saved as a data file; use Export to keep them.")},
        {"system parameters, Chinese", READ_CLOCK, true, true, chinese,
         QString::fromUtf8("系统参数不能保存为数据文件，请使用导出保存。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.DeleteAllRows();
        if (c.rows)
            AddRows(ThreeRows());
        g_nReadMode = c.mode;
        g_bParaFileShown = c.paraFile;
        m_fake.fileTexts = c.texts;
        boxes.clear();
        requests.clear();
        Choose(Path("never"));
        files.OnSaveData();
        answers.clear();
        EXPECT_TRUE(requests.empty());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.want);
        EXPECT_EQ(boxes[0].caption, "Massage prompt");
        EXPECT_EQ(boxes[0].buttons, MsgButtons::Ok);
    }
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(DataFileCommandsTest, ExtensionIsAppendedWhenThePathLacksIt) {
    AddRows(ThreeRows());
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("dir.ref"));
    struct Case {
        int mode;
        const char* chosen;
        const char* written;
    };
    const Case cases[] = {
        {READ_REALTIME, "data", "data.ref"},
        {READ_REALTIME, "data.ref", "data.ref"},
        {READ_REALTIME, "data.ref.bak", "data.ref.bak"},
        {READ_REALTIME, "dir.ref/data", "dir.ref/data"},
        {READ_REALTIME, "data.REF", "data.REF.ref"},
        {READ_REALTIME, "data.hif", "data.hif.ref"},
        {READ_HISTORY, "hist", "hist.hif"},
        {READ_HISTORY, "hist.hif.old", "hist.hif.old"},
    };
    for (const Case& c : cases) {
        g_nReadMode = c.mode;
        Choose(Path(c.chosen));
        files.OnSaveData();
        EXPECT_TRUE(QFile::exists(Path(c.written))) << c.chosen;
        EXPECT_EQ(m_fake.status.back(), gbk::FromUnicode(Path(c.written)));
    }
    EXPECT_FALSE(QFile::exists(Path("data.ref.bak.ref")));
}

TEST_F(DataFileCommandsTest, SaveCancelledEmptiesTheStatusPane) {
    AddRows(ThreeRows());
    g_nReadMode = READ_REALTIME;
    Cancel();
    files.OnSaveData();
    EXPECT_EQ(m_fake.status, std::vector<QByteArray>{QByteArray()});
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(DataFileCommandsTest, SaveReplacesALongerFileCompletely) {
    WriteBytes(Path("old.ref"), QByteArray(5000, 'x'));
    AddRows(ThreeRows());
    g_nReadMode = READ_REALTIME;
    Choose(Path("old.ref"));
    files.OnSaveData();
    EXPECT_EQ(FileBytes(Path("old.ref")), Fixture("realtime_3.ref")); // no stale tail
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"old.ref"});
}

TEST_F(DataFileCommandsTest, UnwritablePathGetsAMessage) {
    AddRows(ThreeRows());
    g_nReadMode = READ_HISTORY;
    Choose(Path("missing/dir/data"));
    files.OnSaveData();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(Path("missing/dir/data.hif")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].caption, "Massage prompt");
    EXPECT_EQ(boxes[0].icon, MsgIcon::Stop);
    EXPECT_TRUE(m_fake.status.empty());
}

// Writes beyond a small file size limit fail (root included), so a save that cannot complete
// can be made without permissions.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(DataFileCommandsTest, FailedWriteLeavesTheOldFileIntact) {
    WriteBytes(Path("keep.ref"), "OLD CONTENT");
    AddRows(ThreeRows()); // 377 bytes to write
    g_nReadMode = READ_REALTIME;
    Choose(Path("keep.ref"));
    {
        FileSizeLimit limit(100);
        files.OnSaveData();
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(Path("keep.ref")));
    EXPECT_EQ(FileBytes(Path("keep.ref")), "OLD CONTENT");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"keep.ref"}); // no leftovers
    EXPECT_TRUE(m_fake.status.empty());
}

// ---- Open ----

struct OpenCase {
    const char* name;
    const char* file;
    QByteArray content;
    int tabsBefore; // 1: [Text data]; 2: [Text data, Graphic data]
    int modeBefore;
    bool paraBefore;
    // expected
    int mode;
    bool para;
    bool fileShown;
    std::vector<QByteArray> tabs;
    int selected;
    int rows;
    int columns;
    std::vector<std::string> events;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenEffects : public DataFileCommandsTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenEffects, EveryEffectOfTheKind) {
    const OpenCase& c = GetParam();
    WriteBytes(Path(c.file), c.content);
    if (c.tabsBefore == 2)
        m_fake.tabs.push_back(m_fake.main.m_strTabGraphic);
    g_nReadMode = c.modeBefore;
    g_bParaFileShown = c.paraBefore;
    store.InsertRow(0, "stale");
    g_nRecordCount = 1;

    Open(Path(c.file));

    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, FileDialogRequest::Mode::Open);
    EXPECT_EQ(requests[0].filters.value(0), "(*.hif)");
    EXPECT_EQ(g_nReadMode, c.mode);
    EXPECT_EQ(g_bParaFileShown, c.para);
    EXPECT_EQ(files.FileShown(), c.fileShown);
    EXPECT_EQ(files.FilePath(), Path(c.file));
    EXPECT_EQ(m_fake.tabs, c.tabs);
    EXPECT_EQ(m_fake.selected, c.selected);
    EXPECT_EQ(store.RowCount(), c.rows);
    EXPECT_EQ(g_nRecordCount, c.rows);
    EXPECT_EQ(store.ColumnCount(), c.columns);
    EXPECT_EQ(m_fake.events, c.events);
    EXPECT_EQ(m_fake.status.back(), gbk::FromUnicode(Path(c.file)));
    EXPECT_TRUE(boxes.empty());
}

const QByteArray kText = "Text data", kRt = "Read real-time data", kHist = "Read history data",
                 kSys = "Read system parameters", kGraph = "Graphic data";
const std::vector<std::string> kRefEvents = {"clear chart", "clear chart", "records layout",
                                             "plot data", "status"};

INSTANTIATE_TEST_SUITE_P(
    Kinds, OpenEffects,
    ::testing::Values(OpenCase{.name = "ref_one_tab",
                               .file = "a.ref",
                               .content = RefFile(3),
                               .tabsBefore = 1,
                               .modeBefore = READ_HISTORY,
                               .paraBefore = true,
                               .mode = READ_REALTIME,
                               .para = false,
                               .fileShown = true,
                               .tabs = {kRt, kGraph},
                               .selected = 0,
                               .rows = 3,
                               .columns = 6,
                               .events = kRefEvents},
                      OpenCase{.name = "ref_two_tabs",
                               .file = "a.ref",
                               .content = RefFile(3),
                               .tabsBefore = 2,
                               .modeBefore = READ_IDLE,
                               .paraBefore = false,
                               .mode = READ_REALTIME,
                               .para = false,
                               .fileShown = true,
                               .tabs = {kRt, kGraph},
                               .selected = 0,
                               .rows = 3,
                               .columns = 6,
                               .events = kRefEvents},
                      OpenCase{.name = "ref_empty_keeps_mode",
                               .file = "e.ref",
                               .content = QByteArray(1, '\0'), // as Save wrote it of no rows
                               .tabsBefore = 1,
                               .modeBefore = READ_HISTORY,
                               .paraBefore = false,
                               .mode = READ_HISTORY,
                               .para = false,
                               .fileShown = true,
                               .tabs = {kRt, kGraph},
                               .selected = 0,
                               .rows = 0,
                               .columns = 6,
                               .events = kRefEvents},
                      OpenCase{.name = "hif",
                               .file = "h.hif",
                               .content = Fixture("history_3.hif"),
                               .tabsBefore = 2,
                               .modeBefore = READ_REALTIME,
                               .paraBefore = true,
                               .mode = READ_HISTORY,
                               .para = false,
                               .fileShown = true,
                               .tabs = {kHist},
                               .selected = 0,
                               .rows = 3,
                               .columns = 6,
                               .events = {"clear chart", "records layout", "status"}},
                      OpenCase{.name = "hif_empty",
                               .file = "h.hif",
                               .content = QByteArray(1, '\0'),
                               .tabsBefore = 1,
                               .modeBefore = READ_IDLE,
                               .paraBefore = false,
                               .mode = READ_HISTORY,
                               .para = false,
                               .fileShown = true,
                               .tabs = {kHist},
                               .selected = 0,
                               .rows = 0,
                               .columns = 6,
                               .events = {"clear chart", "records layout", "status"}},
                      OpenCase{.name = "syf",
                               .file = "s.syf",
                               .content = Fixture("sysparam_2.syf"),
                               .tabsBefore = 2,
                               .modeBefore = READ_REALTIME,
                               .paraBefore = false,
                               .mode = READ_REALTIME,
                               .para = true,
                               .fileShown = false,
                               .tabs = {kSys},
                               .selected = 0,
                               .rows = 2,
                               .columns = 10,
                               .events = {"clear chart", "system layout", "status"}},
                      OpenCase{.name = "other",
                               .file = "notes.txt",
                               .content = RefFile(3),
                               .tabsBefore = 2,
                               .modeBefore = READ_HISTORY,
                               .paraBefore = false,
                               .mode = READ_HISTORY,
                               .para = false,
                               .fileShown = false,
                               .tabs = {kText, kGraph},
                               .selected = -1,
                               .rows = 0,
                               .columns = 6,
                               .events = {"clear chart", "status"}},
                      OpenCase{.name = "upper_case_ref",
                               .file = "A.REF",
                               .content = RefFile(3),
                               .tabsBefore = 1,
                               .modeBefore = READ_IDLE,
                               .paraBefore = true,
                               .mode = READ_IDLE,
                               .para = true,
                               .fileShown = false,
                               .tabs = {kText},
                               .selected = -1,
                               .rows = 0,
                               .columns = 6,
                               .events = {"clear chart", "status"}},
                      OpenCase{.name = "upper_case_hif",
                               .file = "B.HIF",
                               .content = Fixture("history_3.hif"),
                               .tabsBefore = 1,
                               .modeBefore = READ_IDLE,
                               .paraBefore = false,
                               .mode = READ_IDLE,
                               .para = false,
                               .fileShown = false,
                               .tabs = {kText},
                               .selected = -1,
                               .rows = 0,
                               .columns = 6,
                               .events = {"clear chart", "status"}},
                      OpenCase{.name = "upper_case_syf",
                               .file = "C.SYF",
                               .content = Fixture("sysparam_2.syf"),
                               .tabsBefore = 1,
                               .modeBefore = READ_IDLE,
                               .paraBefore = false,
                               .mode = READ_IDLE,
                               .para = false,
                               .fileShown = false,
                               .tabs = {kText},
                               .selected = -1,
                               .rows = 0,
                               .columns = 6,
                               .events = {"clear chart", "status"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataFileCommandsTest, OpenFillsTheRowsOfEachKind) {
    Open(Path("x.hif"));
    WriteBytes(Path("h.hif"), Fixture("history_3.hif"));
    Open(Path("h.hif"));
    ASSERT_EQ(store.RowCount(), 3);
    EXPECT_EQ(Row(1),
              (std::vector<QByteArray>{"2", "1490", "0.82mW", "-0.86", "2023/01/02 03:04:06",
                                       "\xB9\xE2\xCF\xCB"
                                       "B  "}));
    WriteBytes(Path("s.syf"), Fixture("sysparam_2.syf"));
    Open(Path("s.syf"));
    ASSERT_EQ(store.RowCount(), 2);
    EXPECT_EQ(Row(0), (std::vector<QByteArray>{"1310", "0.12     ", "0.10", "0.21", "-0.32", "1.43",
                                               "-2.54", "3.65", "-4.76", "5.87"}));
}

TEST_F(DataFileCommandsTest, OpenCancelledShowsThePreviousPath) {
    Cancel();
    files.OnOpenData();
    EXPECT_EQ(m_fake.status, std::vector<QByteArray>{QByteArray()});
    WriteBytes(Path("a.ref"), RefFile(2));
    Open(Path("a.ref"));
    const auto before = m_fake.events.size();
    Cancel();
    files.OnOpenData();
    EXPECT_EQ(m_fake.status.back(), gbk::FromUnicode(Path("a.ref")));
    EXPECT_EQ(store.RowCount(), 2); // nothing else changes
    EXPECT_EQ(m_fake.events.size(), before + 1);
}

TEST_F(DataFileCommandsTest, OpenNeverCreatesAFile) {
    AddRows(ThreeRows());
    Open(Path("nothing.ref"));
    EXPECT_FALSE(QFile::exists(Path("nothing.ref")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(Path("nothing.ref")));
    EXPECT_EQ(boxes[0].caption, "Massage prompt");
}

// A file that cannot be read replaces nothing: the rows (not saved yet, perhaps), the graph,
// the tabs, the path and the read mode stay as they were.
TEST_F(DataFileCommandsTest, AFailedOpenKeepsWhatIsShown) {
    WriteBytes(Path("good.hif"), datafiles::WriteHistoryFile(ThreeRows()));
    Open(Path("good.hif"));
    ASSERT_EQ(store.RowCount(), 3);
    const std::vector<QByteArray> firstRow = Row(0);
    const std::vector<QByteArray> tabs = m_fake.tabs;

    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.ref"));
    {
        QFile big(Path("big.ref"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(CDataFileCommands::kMaxFileBytes + 1)); // sparse
    }
    WriteBytes(Path("locked.hif"), datafiles::WriteHistoryFile(ThreeRows()));
    QFile(Path("locked.hif")).setPermissions(QFileDevice::Permissions());
    const bool unreadable = !QFile(Path("locked.hif")).open(QIODevice::ReadOnly);
    struct Case {
        const char* name;
        bool applies;
    };
    const Case cases[] = {
        {"missing.hif", true},
        {"folder.ref", true},
        {"big.ref", true},
        {"locked.hif", unreadable}, // the superuser reads it anyway
    };
    for (const Case& c : cases) {
        if (!c.applies)
            continue;
        SCOPED_TRACE(c.name);
        boxes.clear();
        m_fake.events.clear();
        g_nReadMode = READ_REALTIME;
        Open(Path(c.name));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.contains(Path(c.name)));
        EXPECT_EQ(boxes[0].icon, MsgIcon::Stop);
        EXPECT_EQ(store.RowCount(), 3);
        EXPECT_EQ(g_nRecordCount, 3);
        EXPECT_EQ(Row(0), firstRow);
        EXPECT_EQ(files.FilePath(), Path("good.hif"));
        EXPECT_TRUE(m_fake.events.empty()) << "no graph clearing, no layout";
        EXPECT_EQ(m_fake.tabs, tabs);
        EXPECT_EQ(g_nReadMode, READ_REALTIME);
    }
}

// A file in which no record begins is no data file: Open says so, in the interface language,
// and the rows, the tabs, the graph, the path and the read mode stay. The file the program
// writes of no rows (the zero byte alone) still opens, empty.
TEST_F(DataFileCommandsTest, OpenOfAFileWithoutRecordsSaysSoAndKeepsTheRows) {
    WriteBytes(Path("good.hif"), datafiles::WriteHistoryFile(ThreeRows()));
    Open(Path("good.hif"));
    ASSERT_EQ(store.RowCount(), 3);
    const std::vector<QByteArray> tabs = m_fake.tabs;
    QByteArray random;
    for (int i = 0; i < 4096; ++i)
        random.append(char((i * 7919 + 13) % 251 + 1)); // no zero byte
    const struct {
        const char* file;
        QByteArray content;
        UiLanguage language;
        QString want;
    } cases[] = {
        {"empty.hif", QByteArray(), LANG_EN_GENERIC,
         QStringLiteral("The file %1 holds no record; it is not a data file.")},
        {"random.hif", random, LANG_CN_BRANDED,
         QString::fromUtf8("文件 %1 中没有记录，不是数据文件。")},
        {"random.ref", random, LANG_EN_BRANDED,
         QStringLiteral("The file %1 holds no record; it is not a data file.")},
        {"text.ref", "Hello\r\n", LANG_UNSET,
         QStringLiteral("The file %1 holds no record; it is not a data file.")},
        {"empty.syf", QByteArray(), LANG_EN_GENERIC,
         QStringLiteral("The file %1 holds no record; it is not a data file.")},
        {"random.syf", random, LANG_CN_GENERIC,
         QString::fromUtf8("文件 %1 中没有记录，不是数据文件。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteBytes(Path(c.file), c.content);
        files.SetLanguage(c.language);
        boxes.clear();
        m_fake.events.clear();
        g_nReadMode = READ_HISTORY;
        Open(Path(c.file));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.want.arg(Path(c.file)));
        EXPECT_EQ(boxes[0].caption, "Massage prompt");
        EXPECT_EQ(boxes[0].icon, MsgIcon::Stop);
        EXPECT_EQ(store.RowCount(), 3);
        EXPECT_EQ(g_nRecordCount, 3);
        EXPECT_EQ(files.FilePath(), Path("good.hif"));
        EXPECT_TRUE(m_fake.events.empty()) << "no graph clearing, no layout";
        EXPECT_EQ(m_fake.tabs, tabs);
        EXPECT_EQ(g_nReadMode, READ_HISTORY);
    }
    boxes.clear();
    WriteBytes(Path("none.hif"), datafiles::WriteHistoryFile(std::vector<MeasurementRecord>{}));
    Open(Path("none.hif"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(store.RowCount(), 0);
    EXPECT_EQ(files.FilePath(), Path("none.hif"));
}

TEST_F(DataFileCommandsTest, OpenRefusesDirectoriesAndAbsurdSizes) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.ref"));
    Open(Path("folder.ref"));
    {
        QFile big(Path("big.ref"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(CDataFileCommands::kMaxFileBytes + 1)); // sparse
    }
    Open(Path("big.ref"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.contains(Path("folder.ref")));
    EXPECT_TRUE(boxes[1].text.contains("too large"));
    EXPECT_EQ(store.RowCount(), 0);
    EXPECT_FALSE(files.FileShown());
}

TEST_F(DataFileCommandsTest, OpenReadsFilesLongerThanTheOldBuffer) {
    const QByteArray content = RefFile(1500); // about 200 kB
    ASSERT_GT(content.size(), 100000);
    WriteBytes(Path("long.ref"), content);
    Open(Path("long.ref"));
    EXPECT_EQ(store.RowCount(), 1500);
    EXPECT_EQ(store.CellText(1499, COL_NO), "1500");
}

TEST_F(DataFileCommandsTest, RecordLimitIsReported) {
    files.SetMaxRecordsPerFile(4);
    WriteBytes(Path("a.ref"), RefFile(6));
    Open(Path("a.ref"));
    EXPECT_EQ(store.RowCount(), 4);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("more than 4 records")) << boxes[0].text.toStdString();
    EXPECT_EQ(m_fake.events.back(), "status"); // the message follows the status text
}

// The messages the commands add follow the page's language, and only failures carry the error
// icon; the record limit is a notice.
TEST_F(DataFileCommandsTest, AddedMessagesFollowTheLanguage) {
    const struct {
        UiLanguage language;
        const char* openFailed;
        const char* recordLimit;
        const char* saveFailed;
    } cases[] = {
        {LANG_CN_BRANDED, "无法读取文件 ", "中的记录超过 4 条，只显示前 4 条。", "无法写入文件 "},
        {LANG_CN_GENERIC, "无法读取文件 ", "中的记录超过 4 条，只显示前 4 条。", "无法写入文件 "},
        {LANG_EN_BRANDED, "The file ", "holds more than 4 records", "The file "},
        {LANG_EN_GENERIC, "The file ", "holds more than 4 records", "The file "},
    };
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.hif"));
    WriteBytes(Path("a.ref"), RefFile(6));
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        boxes.clear();
        files.SetLanguage(c.language);
        files.SetMaxRecordsPerFile(4);
        Open(Path("missing.ref"));
        Open(Path("a.ref"));
        g_nReadMode = READ_HISTORY;
        Choose(Path("folder.hif"));
        files.OnSaveData();
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_TRUE(boxes[0].text.startsWith(QString::fromUtf8(c.openFailed)))
            << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(Path("missing.ref")));
        EXPECT_EQ(boxes[0].icon, MsgIcon::Stop);
        EXPECT_TRUE(boxes[1].text.contains(QString::fromUtf8(c.recordLimit)))
            << boxes[1].text.toStdString();
        EXPECT_EQ(boxes[1].icon, MsgIcon::None);
        EXPECT_TRUE(boxes[2].text.startsWith(QString::fromUtf8(c.saveFailed)))
            << boxes[2].text.toStdString();
        EXPECT_TRUE(boxes[2].text.contains(Path("folder.hif")));
        EXPECT_EQ(boxes[2].icon, MsgIcon::Stop);
    }
}

// ---- The graph page's buffer ----

TEST_F(DataFileCommandsTest, RealTimeFileFillsThePointBuffer) {
    struct Case {
        int records;
        QByteArray log;
        int point;
        int rowCount;
    };
    const Case cases[] = {
        {0, "-1", GRAPH_NO_POINT, 300}, {3, "-12.7", -12, 300},
        {250, "-16.88", -16, 300},      {300, "5", 5, 300},
        {305, " 7.9", 7, 305},          {400, "-60.2", -60, 400},
        {1200, "-3", -3, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        WriteBytes(Path("p.ref"), RefFile(c.records, c.log));
        Open(Path("p.ref"));
        const int stored = std::min(c.records, GRAPH_MAX_POINTS);
        EXPECT_EQ(m_fake.graph.Point(0), c.point);
        if (stored > 0) {
            EXPECT_EQ(m_fake.graph.Point(stored - 1), c.point);
        }
        EXPECT_EQ(m_fake.graph.Point(stored), GRAPH_NO_POINT);
        EXPECT_EQ(m_fake.graph.RowCount(), c.rowCount);
        EXPECT_EQ(m_fake.plottedRowsAtPost, c.rowCount); // written before the plot is posted
        EXPECT_EQ(m_fake.graph.FileRecordCount(), c.records);
        EXPECT_EQ(store.RowCount(), c.records);
    }
}

TEST_F(DataFileCommandsTest, ShorterFileAfterALongerOneLeavesNoOldPoints) {
    WriteBytes(Path("long.ref"), RefFile(250, "-20"));
    Open(Path("long.ref"));
    WriteBytes(Path("short.ref"), RefFile(120, "-30"));
    Open(Path("short.ref"));
    EXPECT_EQ(m_fake.graph.Point(119), -30);
    for (int slot = 120; slot < 250; ++slot)
        ASSERT_EQ(m_fake.graph.Point(slot), GRAPH_NO_POINT) << slot;
}

TEST_F(DataFileCommandsTest, WithoutAGraphPageTheRowsStillLoad) {
    m_fake.hasGraph = false;
    WriteBytes(Path("a.ref"), RefFile(3));
    Open(Path("a.ref"));
    EXPECT_EQ(store.RowCount(), 3);
    EXPECT_EQ(g_nReadMode, READ_REALTIME);
}

// ---- Round trips through the commands ----

TEST_F(DataFileCommandsTest, SaveOpenSaveIsByteIdentical) {
    for (const char* fixture : {"realtime_3.ref", "history_3.hif"}) {
        SCOPED_TRACE(fixture);
        const QString ext = QString::fromLatin1(fixture).right(4);
        WriteBytes(Path("in" + ext), Fixture(fixture));
        Open(Path("in" + ext));
        Choose(Path("out" + ext));
        files.OnSaveData();
        EXPECT_EQ(FileBytes(Path("out" + ext)), Fixture(fixture));
        Open(Path("out" + ext));
        Choose(Path("again" + ext));
        files.OnSaveData();
        EXPECT_EQ(FileBytes(Path("again" + ext)), Fixture(fixture));
    }
}

TEST_F(DataFileCommandsTest, SystemParametersAreSavedInTheLayoutOfTheMode) {
    WriteBytes(Path("s.syf"), Fixture("sysparam_2.syf"));
    g_nReadMode = READ_REALTIME;
    Open(Path("s.syf"));
    Choose(Path("s-saved"));
    files.OnSaveData();
    const auto back = datafiles::ReadMeasurementRecords(FileBytes(Path("s-saved.ref")),
                                                        datafiles::MeasurementFileKind::RealTime);
    ASSERT_EQ(back.records.size(), 2u);
    EXPECT_EQ(back.records[0][0], "1310"); // column 0 of the row, whatever it holds
    EXPECT_EQ(back.records[0][1], "0.12");
}

} // namespace
