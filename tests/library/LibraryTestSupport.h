#pragma once
// A library in a temporary folder, records made from short texts, and a second connection that
// can lock the library the way another program would.
#include "library/ResultsLibrary.h"
#include "text/GbkCodec.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace librarytest {

// A measurement record; cells given in UTF-8 and kept as GBK.
inline MeasurementRecord Rec(const char* no, const char* nm, const char* linear, const char* dbm,
                             const char* time, const char* description = "") {
    MeasurementRecord r;
    r[COL_NO] = gbk::FromUtf8(no);
    r[COL_WAVELENGTH] = gbk::FromUtf8(nm);
    r[COL_LINEAR] = gbk::FromUtf8(linear);
    r[COL_LOG] = gbk::FromUtf8(dbm);
    r[COL_TEST_TIME] = gbk::FromUtf8(time);
    r[COL_DESCRIPTION] = gbk::FromUtf8(description);
    return r;
}

// Another connection to the same file that holds the write lock while it lives.
class LockHolder {
public:
    explicit LockHolder(const QString& path) : m_name(QStringLiteral("lock-holder")) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        m_ok = db.open();
        QSqlQuery q(db);
        m_ok = m_ok && q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~LockHolder() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            QSqlQuery q(db);
            q.exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool Holds() const { return m_ok; }

private:
    QString m_name;
    bool m_ok = false;
};

class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_lib = std::make_unique<library::CResultsLibrary>();
        const Outcome opened = m_lib->Open(LibraryPath());
        ASSERT_TRUE(opened) << opened.Detail().toStdString();
        m_lib->SetBusyTimeout(0);
    }
    QString LibraryPath() const {
        return m_dir.filePath(QString::fromLatin1(library::CResultsLibrary::kFileName));
    }
    qint64 NewSource(library::SourceKind kind, const QString& where = QStringLiteral("pty0")) {
        library::Source s;
        s.kind = kind;
        (kind == library::SourceKind::DataFile ? s.path : s.port) = where;
        qint64 id = 0;
        EXPECT_TRUE(m_lib->AddSource(s, &id));
        return id;
    }
    std::vector<library::LibraryRecord> All() {
        std::vector<qint64> ids;
        for (qint64 i = 1; i <= m_lib->RecordCount() + 64; ++i)
            ids.push_back(i);
        std::vector<library::LibraryRecord> records;
        EXPECT_TRUE(m_lib->ReadRecords(ids, &records));
        return records;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<library::CResultsLibrary> m_lib;
};

} // namespace librarytest
