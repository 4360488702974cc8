// Fuzzes the data file readers and writers. The first byte picks the reader (real-time,
// history or system parameters); the rest is the file. Every reader ends on any text, and what
// it reads can always be written again. Records whose values the format can carry (see
// CarriedByTheFormat) read back from what the writer made of them exactly: save -> open ->
// save is byte-identical.
//
// Records read from a damaged text are not held to that. The format has no quoting, so a value
// read from such a text can hold a label, a line end or a "dBm" of the text around it (a label
// cut short leaves the value running on over the next labels); written again, that value ends
// where its inner label is found and reads as other values or other rows, and so on in every
// further round. No reader can avoid that without changing what the labels mean.
#include "data/DataFiles.h"
#include "text/GbkText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace {

// A value that the writer's separators and labels end exactly where it ends: no zero byte or
// line end, no marker the readers search for at any byte (the linear power ends at its one
// "W"), and no lead byte that would take the first byte after the value as its trail.
bool CarriedByTheFormat(const MeasurementRecord& record) {
    for (int col = 0; col < MEASUREMENT_COLUMNS; ++col) {
        QByteArrayView v = record[col];
        if (col == COL_LINEAR && !v.isEmpty()) {
            if (!v.endsWith('W'))
                return false;
            v.chop(1);
        }
        for (QByteArrayView marker :
             {QByteArrayView("\xB2\xE2\xCA\xD4"), QByteArrayView("No"),
              QByteArrayView("\xB1\xB8\xD7\xA2"), QByteArrayView("\xB2\xA8\xB3\xA4"),
              QByteArrayView("\xCF\xDF\xD0\xD4"), QByteArrayView("\xB6\xD4\xCA\xFD"),
              QByteArrayView("dBm"), QByteArrayView("nm"), QByteArrayView("W"),
              QByteArrayView("\0", 1), QByteArrayView("\r"), QByteArrayView("\n")})
            if (v.contains(marker))
                return false;
        qsizetype i = 0;
        while (i < v.size())
            i += gbk::IsLeadByte(static_cast<unsigned char>(v[i])) ? 2 : 1;
        if (i != v.size())
            return false;
    }
    return true;
}

void CheckMeasurements(QByteArrayView file, datafiles::MeasurementFileKind kind) {
    const bool realTime = kind == datafiles::MeasurementFileKind::RealTime;
    const auto write = [&](const std::vector<MeasurementRecord>& rows) {
        return realTime ? datafiles::WriteRealTimeFile(rows) : datafiles::WriteHistoryFile(rows);
    };
    const auto first = datafiles::ReadMeasurementRecords(file, kind, 2000);
    const QByteArray written = write(first.records);
    if (written.isEmpty() || written.back() != '\0')
        std::abort();
    const auto second = datafiles::ReadMeasurementRecords(written, kind, 2000);
    for (const auto& record : first.records) {
        (void)datafiles::AtoiValue(record[COL_LOG]);
        if (!CarriedByTheFormat(record))
            return;
    }
    // The real-time writer drops trailing blanks of values, the history writer none.
    if (second.records.size() != first.records.size() || write(second.records) != written ||
        (!realTime && second.records != first.records))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArrayView file(reinterpret_cast<const char*>(data) + 1,
                              static_cast<qsizetype>(size) - 1);
    switch (data[0] % 3) {
    case 0:
        CheckMeasurements(file, datafiles::MeasurementFileKind::RealTime);
        break;
    case 1:
        CheckMeasurements(file, datafiles::MeasurementFileKind::History);
        break;
    default:
        (void)datafiles::ReadSystemParamRecords(file, 2000);
        break;
    }
    return 0;
}
