#include "cli/DeleteSelection.h"

#include "cli/CliCommon.h"
#include "data/RecordStore.h"
#include "data/Records.h"
#include "link/Protocol.h"

#include <QDateTime>
#include <QJsonObject>

namespace cli {
namespace {

// "2012-11-27 05:29:50" or "2012/11/27 05:29:50" -> the download's "2012/11/27 05:29:50".
std::optional<QByteArray> TestTimeKey(const QString& text) {
    QString t = text.trimmed();
    t.replace(QLatin1Char('-'), QLatin1Char('/'));
    const QDateTime when = QDateTime::fromString(t, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    if (!when.isValid())
        return std::nullopt;
    return when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toLatin1();
}

DeleteTarget TargetOf(const CRecordStore& rows, int row, const std::vector<int>& slotOfRow) {
    DeleteTarget t;
    t.row = row + 1;
    t.slot = row < int(slotOfRow.size()) ? slotOfRow[size_t(row)] : row;
    t.no = rows.CellText(row, COL_NO);
    t.wavelength = rows.CellText(row, COL_WAVELENGTH);
    t.linear = rows.CellText(row, COL_LINEAR);
    t.log = rows.CellText(row, COL_LOG);
    t.testTime = rows.CellText(row, COL_TEST_TIME);
    return t;
}

DeleteSelection Refused(int code, const QString& why) {
    DeleteSelection s;
    s.exitCode = code;
    s.error = why;
    return s;
}

QString RowList(const QList<int>& rows) {
    QStringList items;
    for (int r : rows)
        items.append(QString::number(r + 1));
    return items.join(QStringLiteral(", "));
}

} // namespace

QString CheckDeleteRequest(const DeleteRequest& request) {
    switch (request.by) {
    case DeleteRequest::By::All:
        return {};
    case DeleteRequest::By::Row: {
        bool ok = false;
        const int n = request.value.trimmed().toInt(&ok);
        if (!ok || n < 1)
            return QStringLiteral("the row must be a whole number from 1 on, not '%1'")
                .arg(request.value);
        return {};
    }
    case DeleteRequest::By::No:
        if (request.value.trimmed().isEmpty())
            return QStringLiteral("--no needs the record's No.");
        return {};
    case DeleteRequest::By::TestTime:
        if (!TestTimeKey(request.value))
            return QStringLiteral("'%1' is no test time of the form \"YYYY-MM-DD HH:MM:SS\"")
                .arg(request.value);
        return {};
    }
    return {};
}

DeleteSelection SelectForDelete(const DeleteRequest& request, const CRecordStore& rows,
                                const std::vector<bool>& slots) {
    const int count = rows.RowCount();
    // The slot of each row: the rows are the slots that are not empty, in order. Rows beyond
    // the slots seen (no slot information) keep their own position.
    std::vector<int> slotOfRow;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i])
            slotOfRow.push_back(int(i));
    }
    if (request.by == DeleteRequest::By::All) {
        DeleteSelection s;
        s.all = true;
        s.allCount = count;
        if (count > 0)
            s.command = protocol::DeleteAllCommand();
        return s;
    }
    if (count == 0)
        return Refused(EXIT_NOT_FOUND, QStringLiteral("The meter holds no history records; "
                                                      "nothing was deleted."));
    QList<int> matches;
    if (request.by == DeleteRequest::By::Row) {
        const int n = request.value.trimmed().toInt();
        if (n > count)
            return Refused(EXIT_NOT_FOUND,
                           QStringLiteral("There is no row %1: the meter holds %2 (rows 1 to "
                                          "%3). Nothing was deleted.")
                               .arg(n)
                               .arg(RecordCount(count))
                               .arg(count));
        matches.append(n - 1);
    } else {
        const bool byNo = request.by == DeleteRequest::By::No;
        const QByteArray key =
            byNo ? request.value.trimmed().toUtf8() : TestTimeKey(request.value).value_or("");
        for (int r = 0; r < count; ++r) {
            if (rows.CellText(r, byNo ? COL_NO : COL_TEST_TIME).trimmed() == key)
                matches.append(r);
        }
        const QString what = byNo
                                 ? QStringLiteral("No. %1").arg(request.value.trimmed())
                                 : QStringLiteral("the test time %1").arg(QString::fromLatin1(key));
        if (matches.isEmpty())
            return Refused(EXIT_NOT_FOUND,
                           QStringLiteral("No record has %1. Nothing was deleted.").arg(what));
        if (matches.size() > 1)
            return Refused(EXIT_NOT_FOUND,
                           QStringLiteral("%1 records have %2 (rows %3). Nothing was deleted; "
                                          "name one with --row N.")
                               .arg(matches.size())
                               .arg(what, RowList(matches)));
    }
    DeleteSelection s;
    const DeleteTarget target = TargetOf(rows, matches.first(), slotOfRow);
    s.targets.append(target);
    s.command = protocol::DeleteOneCommand(target.slot);
    return s;
}

QString DescribeTarget(const DeleteTarget& t) {
    return QStringLiteral("row %1 (No. %2): %3 nm, %4 dBm, %5, tested %6")
        .arg(t.row)
        .arg(QString::fromLatin1(t.no), QString::fromLatin1(t.wavelength),
             QString::fromLatin1(t.log), QString::fromLatin1(t.linear),
             QString::fromLatin1(t.testTime));
}

QString DescribeSelection(const DeleteSelection& s) {
    if (s.all)
        return s.allCount == 1
                   ? QStringLiteral("the 1 history record in the meter")
                   : QStringLiteral("all %1 history records in the meter").arg(s.allCount);
    QStringList lines;
    for (const DeleteTarget& t : s.targets)
        lines.append(DescribeTarget(t));
    return lines.join(QLatin1Char('\n'));
}

QJsonArray TargetsJson(const DeleteSelection& s) {
    QJsonArray a;
    for (const DeleteTarget& t : s.targets) {
        a.append(QJsonObject{{QStringLiteral("row"), t.row},
                             {QStringLiteral("slot"), t.slot},
                             {QStringLiteral("no"), QString::fromLatin1(t.no)},
                             {QStringLiteral("wavelength"), QString::fromLatin1(t.wavelength)},
                             {QStringLiteral("linear"), QString::fromLatin1(t.linear)},
                             {QStringLiteral("log"), QString::fromLatin1(t.log)},
                             {QStringLiteral("testTime"), QString::fromLatin1(t.testTime)}});
    }
    return a;
}

} // namespace cli
