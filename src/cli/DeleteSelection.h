#pragma once
// Which records `pm3200-cli delete` deletes, chosen on the list a download just gave: all of
// them, the one in a row, the one with a No., or the one tested at a time. The meter deletes
// one record by its slot, and the download's rows leave the meter's empty slots out: a row is
// mapped to its slot, so that the record shown is the record the meter deletes.
//
// Thread ownership: none (functions on values).
#include "cli/ExitCodes.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

class CRecordStore;

namespace cli {

struct DeleteRequest {
    enum class By { All, Row, No, TestTime };
    By by = By::All;
    QString value; // the row, the No. or the test time as given
};

// One record to delete: as the download numbered it and where the meter keeps it.
struct DeleteTarget {
    int row = 0;  // 1-based, as the download listed it
    int slot = 0; // the meter's 0-based position, empty slots counted
    QByteArray no, wavelength, linear, log, testTime;
};

struct DeleteSelection {
    bool all = false;
    int allCount = 0;            // with all: how many records the meter holds
    QList<DeleteTarget> targets; // without all: the one record
    QByteArray command;          // what is sent ("E A\r", "E nnnn\r"); empty: nothing to send
    int exitCode = EXIT_OK;      // not OK: refused, `error` says why
    QString error;
};

// Checks the value's form before the meter is asked: empty when it is well-formed, else the
// usage error's words.
QString CheckDeleteRequest(const DeleteRequest& request);

// Chooses on the rows of a download; `slots` is the parser's history slots (true: empty).
DeleteSelection SelectForDelete(const DeleteRequest& request, const CRecordStore& rows,
                                const std::vector<bool>& slots);

// "row 3 (No. 3): 1490 nm, -12.34 dBm, 0.0584mW, tested 2012/11/27 05:29:50"
QString DescribeTarget(const DeleteTarget& target);
// The selection as the user is shown it: one line per record, or "all 37 records".
QString DescribeSelection(const DeleteSelection& selection);
QJsonArray TargetsJson(const DeleteSelection& selection);

} // namespace cli
