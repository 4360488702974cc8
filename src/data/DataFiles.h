#pragma once
// The three data file formats: real-time data (".ref"), history data (".hif") and system
// parameters (".syf"). Pure functions on GBK bytes; no file access, no windows.
//
// Common layout: GBK text, one record after the other in list order, every line ended by CR LF,
// one zero byte after the last record. No header, no count, no quoting: a value that contains a
// label or a line end breaks the reading of its record. A reader takes the text up to the first
// zero byte and validates nothing; every pass of its loop removes at least one byte, so it
// always ends. A text that ends inside a record (no closing "dBm", or no range 7 label) gives
// that record as one last row holding the fields it has; never rows of fragments.
//
// Both writers and readers take time linear in the size of the text.
//
// Thread ownership: none (pure functions).
#include "data/Records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <vector>

class ITableSource;

namespace datafiles {

// The labels, GBK. Each ends with the ASCII colon.
inline constexpr char kLabelTestTime[] = "\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4:"; // 测试时间:
inline constexpr char kLabelNo[] = "No.:";
inline constexpr char kLabelDescription[] = "\xB1\xB8\xD7\xA2:";                   // 备注:
inline constexpr char kLabelWavelength[] = "\xB2\xA8\xB3\xA4:";                    // 波长:
inline constexpr char kLabelLinear[] = "\xCF\xDF\xD0\xD4\xB9\xA6\xC2\xCA:";        // 线性功率:
inline constexpr char kLabelLog[] = "\xB6\xD4\xCA\xFD\xB9\xA6\xC2\xCA:";           // 对数功率:
inline constexpr char kLabelWlCal[] = "\xB2\xA8\xB3\xA4\xD0\xA3\xD7\xBC\xD6\xB5:"; // 波长校准值:
inline constexpr char kLabelRange0Cal[] = "\xC1\xBF\xB3\xCC"
                                          "0\xD0\xA3\xD7\xBC\xD6\xB5:"; // 量程0校准值:

// Records read from a file; more than `limit` records are not read (`truncated` tells).
template <typename Record> struct ReadResult {
    std::vector<Record> records;
    bool truncated = false;
};

// The most records a reader delivers from one file. A damaged file can describe a record with
// every byte; the limit keeps the memory for such a file bounded.
inline constexpr qsizetype kMaxRecordsPerFile = 1000000;

// Which writer made a measurement file: the readers drop exactly the separator blanks that this
// writer put after (or before) a value, so that a file read and written again stays the same.
enum class MeasurementFileKind { RealTime, History };

// Content builders: one line per row (cells by MeasurementColumn), then one zero byte.
// Real-time: every value without its trailing white space, " nm     " and " dBm     ".
// History: every value exactly as it stands, "nm     " and "dBm     ".
QByteArray WriteRealTimeFile(const ITableSource& rows);
QByteArray WriteHistoryFile(const ITableSource& rows);
QByteArray WriteRealTimeFile(const std::vector<MeasurementRecord>& rows);
QByteArray WriteHistoryFile(const std::vector<MeasurementRecord>& rows);

// Readers. `file` is the whole file; only the bytes before its first zero byte are read.
// The visitor form hands over each record as it is read (in file order) and returns the number
// read; it stops after `limit` records.
using MeasurementVisitor = std::function<void(MeasurementRecord&&)>;
using SystemParamVisitor = std::function<void(SystemParamRecord&&)>;

qsizetype ReadMeasurementRecords(QByteArrayView file, MeasurementFileKind kind,
                                 const MeasurementVisitor& visit,
                                 qsizetype limit = kMaxRecordsPerFile, bool* truncated = nullptr);
ReadResult<MeasurementRecord> ReadMeasurementRecords(QByteArrayView file, MeasurementFileKind kind,
                                                     qsizetype limit = kMaxRecordsPerFile);

qsizetype ReadSystemParamRecords(QByteArrayView file, const SystemParamVisitor& visit,
                                 qsizetype limit = kMaxRecordsPerFile, bool* truncated = nullptr);
ReadResult<SystemParamRecord> ReadSystemParamRecords(QByteArrayView file,
                                                     qsizetype limit = kMaxRecordsPerFile);

// Whether a file is a data file of its kind by its bytes: it holds at least one record, or it is
// what the writers make of no rows (the zero byte first). A file of no bytes, or of bytes in
// which no record begins (a file of another program, random bytes), is none. Reads at most one
// record.
bool IsMeasurementFile(QByteArrayView file, MeasurementFileKind kind);
bool IsSystemParamFile(QByteArrayView file);

// The C library's atoi on a value: leading white space, an optional sign, the decimal digits up
// to the first other byte; 0 when there are none. Saturates at the int range instead of
// overflowing. "-16.88" gives -16, " -12.7 " gives -12.
int AtoiValue(QByteArrayView text);

} // namespace datafiles
