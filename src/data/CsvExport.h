#pragma once
// CSV export of the record list as shown: the column titles, then one line per row. GBK text,
// every field followed by ",", every line ended by CR LF. A field that holds a comma, a double
// quote, CR or LF is put in double quotes with its quotes doubled (RFC 4180); every other field
// is written as it stands.
//
// Thread ownership: none (pure functions).
#include "base/Outcome.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class ITableSource;

namespace csvexport {

// One field as written, without the comma after it.
QByteArray Field(QByteArrayView cell);

// The whole text: the title line and one line per row.
QByteArray BuildCsv(const ITableSource& table);

// The file name: the chosen path with ".csv" appended when it does not contain ".csv".
QString CsvPath(const QString& chosen);

// Writes BuildCsv(table) to `path`, replacing the file; a failure leaves an existing file
// untouched.
Outcome ExportCsv(const ITableSource& table, const QString& path);

} // namespace csvexport
