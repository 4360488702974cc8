// What the user is told of each kind of library fault, in both languages: a sentence of its own
// with the library's path, never the database driver's wording.
#include "library/LibraryTexts.h"
#include "library/ResultsLibrary.h"

#include <QSet>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using library::LibraryFault;

TEST(LibraryTexts, EveryFaultHasItsOwnSentenceInBothLanguages) {
    struct Case {
        Outcome outcome;
        LibraryFault fault;
    };
    const QString path = QStringLiteral("/home/u/.local/share/pm3200/library.sqlite");
    auto sqlite = [&](FailureKind kind, int code, const char* words) {
        return Outcome::Failure(
            kind,
            QStringLiteral("writing to the library (%1): %2").arg(path, QString::fromLatin1(words)),
            code);
    };
    const Case cases[] = {
        {sqlite(FailureKind::Busy, SQLITE_BUSY, "database is locked"), LibraryFault::Locked},
        {sqlite(FailureKind::PermissionDenied, SQLITE_READONLY,
                "attempt to write a readonly database"),
         LibraryFault::ReadOnly},
        {sqlite(FailureKind::Io, SQLITE_FULL, "database or disk is full"), LibraryFault::DiskFull},
        {sqlite(FailureKind::Io, SQLITE_NOTADB, "file is not a database"), LibraryFault::Corrupt},
        {sqlite(FailureKind::Io, SQLITE_CORRUPT, "database disk image is malformed"),
         LibraryFault::Corrupt},
        {sqlite(FailureKind::NotFound, SQLITE_CANTOPEN, "unable to open database file"),
         LibraryFault::CannotOpen},
        {Outcome::Failure(FailureKind::Io, "x", library::kFaultCodeForeign), LibraryFault::Foreign},
        {Outcome::Failure(FailureKind::Io, "x", library::kFaultCodeNewer), LibraryFault::Newer},
        {Outcome::Failure(FailureKind::NotRegularFile, "x", library::kFaultCodeFolder),
         LibraryFault::Folder},
        {Outcome::Failure(FailureKind::NotRegularFile, "x", library::kFaultCodeSymlinkLoop),
         LibraryFault::SymlinkLoop},
        {Outcome::Failure(FailureKind::NotFound, "x", library::kFaultCodeNotOpen),
         LibraryFault::NotOpen},
        {sqlite(FailureKind::Io, SQLITE_IOERR_WRITE, "disk I/O error"), LibraryFault::Io},
    };
    for (UiLanguage language : {LANG_EN_GENERIC, LANG_CN_GENERIC}) {
        QSet<QString> seen;
        for (const Case& c : cases) {
            EXPECT_EQ(library::FaultOf(c.outcome), c.fault) << c.outcome.SystemError();
            const QString text = library::FailureReason(language, c.outcome, path);
            EXPECT_TRUE(text.contains(path)) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("Unable to"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("database is locked"))) << text.toStdString();
            seen.insert(text);
            EXPECT_EQ(library::FailureReason(language, c.outcome).contains(path), false);
        }
        // One sentence per kind (the two damaged files share theirs).
        EXPECT_EQ(seen.size(), static_cast<qsizetype>(std::size(cases)) - 1);
    }
    // The Chinese sentences are not the English ones; an unknown fault keeps SQLite's words.
    const Outcome io = cases[std::size(cases) - 1].outcome;
    EXPECT_NE(library::FailureReason(LANG_EN_GENERIC, io),
              library::FailureReason(LANG_CN_GENERIC, io));
    EXPECT_TRUE(library::FailureReason(LANG_CN_GENERIC, io).contains("disk I/O error"));
    EXPECT_TRUE(library::FailureReason(LANG_EN_GENERIC, Outcome::Success()).isEmpty());
}

} // namespace
