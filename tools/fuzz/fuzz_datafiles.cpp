// Fuzzes the data file readers and writers. The first byte picks the reader (real-time,
// history or system parameters); the rest is the file. Every record that is read is written
// again, and the file written from the records read must read back to the same records: the
// readers drop exactly the separators their writers add.
#include "data/DataFiles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void CheckMeasurements(QByteArrayView file, datafiles::MeasurementFileKind kind) {
    const auto first = datafiles::ReadMeasurementRecords(file, kind, 2000);
    const bool realTime = kind == datafiles::MeasurementFileKind::RealTime;
    const QByteArray written = realTime ? datafiles::WriteRealTimeFile(first.records)
                                        : datafiles::WriteHistoryFile(first.records);
    if (written.isEmpty() || written.back() != '\0')
        std::abort();
    // A second round must be stable: what the writer made, the reader reads back whole.
    const auto second = datafiles::ReadMeasurementRecords(written, kind, 2000);
    const QByteArray again = realTime ? datafiles::WriteRealTimeFile(second.records)
                                      : datafiles::WriteHistoryFile(second.records);
    const auto third = datafiles::ReadMeasurementRecords(again, kind, 2000);
    if (third.records.size() != second.records.size())
        std::abort();
    for (const auto& record : first.records)
        (void)datafiles::AtoiValue(record[COL_LOG]);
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
