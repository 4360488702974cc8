#pragma once
// pm3200-cli run inside the test: a scripted console, the meter simulator on a pseudo-terminal
// named with --port, config.ini of the test (English), and timers driven by hand.
#include "TestPython.h"
#include "cli/CliRun.h"
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/RecordLayouts.h"
#include "data/RecordStore.h"
#include "data/Records.h"
#include "data/RowVerdicts.h"
#include "data/XlsxExport.h"
#include "limits/LimitTexts.h"
#include "session/CMeterSession.h"

#include <MeterSim.h>

#include <QByteArray>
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
#include <map>
#include <memory>

namespace clitest {

class ScriptedConsole : public cli::IConsole {
public:
    void Out(const QString& text) override { out += text; }
    void OutBytes(const QByteArray& bytes) override { outBytes += bytes; }
    void Err(const QString& text) override { err += text; }
    bool ErrIsTerminal() const override { return errTerminal; }
    bool InIsTerminal() const override { return inTerminal; }
    std::optional<QString> ReadLine() override {
        ++linesRead;
        if (lines.empty())
            return std::nullopt;
        QString line = lines.front();
        lines.pop_front();
        return line;
    }

    QString out;
    QByteArray outBytes;
    QString err;
    bool errTerminal = false;
    bool inTerminal = false;
    std::deque<QString> lines;
    int linesRead = 0;
};

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The members of a workbook but its creation time (docProps/core.xml holds the clock), read
// with python3's zipfile (a test dependency already).
inline std::map<QString, QByteArray> WorkbookParts(const QString& path) {
    static const char kScript[] =
        "import base64, json, sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print(json.dumps({n: base64.b64encode(z.read(n)).decode() for n in z.namelist()}))\n";
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kScript), path});
    python.waitForFinished();
    std::map<QString, QByteArray> parts;
    const QJsonObject members = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (it.key() != QLatin1String("docProps/core.xml"))
            parts[it.key()] = QByteArray::fromBase64(it.value().toString().toLatin1());
    }
    return parts;
}

// The cells of one sheet of a workbook (numbers as numbers, empty cells as null) and the sheet
// names, as a spreadsheet program reads them (python3 with openpyxl).
inline QJsonObject ReadSheet(const QString& path, int sheet) {
    static const char kScript[] =
        "import json, sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "ws = wb.worksheets[int(sys.argv[2])]\n"
        "cells = [[ws.cell(row=r, column=c).value for c in range(1, ws.max_column + 1)]\n"
        "         for r in range(1, ws.max_row + 1)]\n"
        "print(json.dumps({'sheets': wb.sheetnames, 'cells': cells}))\n";
    const QString interpreter = testsupport::PythonWithOpenpyxl();
    EXPECT_FALSE(interpreter.isEmpty()) << "python3 with openpyxl is needed to read the workbooks";
    if (interpreter.isEmpty())
        return {};
    QProcess python;
    python.start(interpreter, {QStringLiteral("-c"), QString::fromLatin1(kScript), path,
                               QString::number(sheet)});
    EXPECT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The workbook the window's Export writes for these rows with `profile` chosen: "TestSheet" and
// the "Summary" sheet in English.
inline Outcome WindowWorkbook(const CRecordStore& rows, const limits::LimitProfile& profile,
                              const QString& path) {
    std::optional<limits::LimitSummary> summary = SummariseTable(rows, profile);
    EXPECT_TRUE(summary.has_value());
    if (!summary)
        return Outcome::Failure(FailureKind::Io, QStringLiteral("no measurement records"));
    const xlsxexport::SummarySheet sheet{std::move(*summary),
                                         limits::LoadLimitTexts(LANG_EN_BRANDED)};
    return xlsxexport::ExportXlsx(rows, path, &sheet);
}

class CliFixture : public ::testing::Test {
protected:
    virtual metersim::Options SimOptions() const {
        metersim::Options o;
        o.records = 5;
        o.seed = 11;
        return o;
    }

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QFile config(Path(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[config]\r\nlanguage=1\r\n");
        config.close();
        m_sim = std::make_unique<metersim::MeterSimulator>(SimOptions());
        QString error;
        ASSERT_TRUE(m_sim->Start(&error)) << error.toStdString();
        m_env.console = &m_console;
        m_env.systemPorts = false;
        m_env.configPath = Path(QStringLiteral("config.ini"));
        m_env.manualTimers = true;
        m_env.probeWait = std::chrono::milliseconds(300);
    }

    void TearDown() override {
        m_sim.reset();
        g_bConnected = false;
        g_bLinkBusy = false;
        g_nReadMode = READ_IDLE;
        g_nRecordCount = 0;
        g_strReceived.clear();
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString Port() const { return m_sim->PortPath(); }

    int Run(QStringList args) {
        m_console.out.clear();
        m_console.outBytes.clear();
        m_console.err.clear();
        return cli::RunCli(args, m_env);
    }

    // The rows the window's download shows for the simulator's records: the empty slots left out,
    // numbered from 1, the history's leading zero of the linear power dropped, "20" before the
    // time; under the download's columns in English.
    void FillExpectedStore(CRecordStore& store) const {
        layouts::ApplyMeasurementLayout(store, LoadMainTexts(LANG_EN_BRANDED),
                                        layouts::kDownloadDescriptionWidth);
        int number = 0;
        for (const metersim::StoredRecord& rec : m_sim->Records()) {
            if (rec.time.startsWith("00/00/00"))
                continue;
            QByteArray linear = rec.linear;
            if (linear.startsWith('0'))
                linear.remove(0, 1);
            const int row = store.InsertRow(store.RowCount(), QByteArray::number(++number));
            store.SetCellText(row, COL_WAVELENGTH, QByteArray::number(rec.wavelengthNm));
            store.SetCellText(row, COL_LINEAR, linear);
            store.SetCellText(row, COL_LOG, rec.log);
            store.SetCellText(row, COL_TEST_TIME, "20" + rec.time);
        }
    }

    // The files in the test's directory besides config.ini.
    QStringList Leftovers() const {
        QStringList files =
            QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        files.removeAll(QStringLiteral("config.ini"));
        return files;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<metersim::MeterSimulator> m_sim;
    ScriptedConsole m_console;
    cli::CliEnvironment m_env;
};

// A fixture whose programs keep their results library in a temporary data directory of its
// own (XDG_DATA_HOME), put back afterwards.
template <class Base = CliFixture> class WithOwnDataHome : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        ASSERT_TRUE(m_dataHome.isValid());
        m_previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_dataHome.path().toLocal8Bit());
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", m_previousDataHome);
        Base::TearDown();
    }

    QTemporaryDir m_dataHome;
    QByteArray m_previousDataHome;
};

} // namespace clitest
