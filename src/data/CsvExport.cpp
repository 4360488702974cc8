#include "data/CsvExport.h"

#include "common/AtomicFile.h"
#include "data/TableSource.h"

namespace csvexport {
namespace {

bool NeedsQuotes(QByteArrayView cell) {
    for (char c : cell)
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    return false;
}

void AppendField(QByteArray& out, QByteArrayView cell) {
    if (!NeedsQuotes(cell)) {
        out.append(cell);
    } else {
        out.append('"');
        for (char c : cell) {
            if (c == '"')
                out.append('"');
            out.append(c);
        }
        out.append('"');
    }
    out.append(',');
}

} // namespace

QByteArray Field(QByteArrayView cell) {
    QByteArray out;
    AppendField(out, cell);
    out.chop(1);
    return out;
}

QByteArray BuildCsv(const ITableSource& table) {
    const int cols = table.ColumnCount();
    const int rows = table.RowCount();
    QByteArray out;
    out.reserve((static_cast<qsizetype>(rows) + 1) * (cols * 12 + 2));
    for (int c = 0; c < cols; ++c)
        AppendField(out, table.ColumnTitle(c));
    out.append("\r\n");
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            AppendField(out, table.CellText(r, c));
        out.append("\r\n");
    }
    return out;
}

QString CsvPath(const QString& chosen) {
    return chosen.contains(QLatin1String(".csv")) ? chosen : chosen + QLatin1String(".csv");
}

Outcome ExportCsv(const ITableSource& table, const QString& path) {
    return WriteFileAtomically(path, BuildCsv(table));
}

} // namespace csvexport
