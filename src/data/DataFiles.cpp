#include "data/DataFiles.h"

#include "data/ForwardFinder.h"
#include "data/TableSource.h"
#include "text/GbkText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <initializer_list>

namespace datafiles {
namespace {

// Markers the readers search for (GBK).
constexpr QByteArrayView kTestTime("\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4"); // 测试时间
constexpr QByteArrayView kNoDot("No.");
constexpr QByteArrayView kNo("No");
constexpr QByteArrayView kDescription("\xB1\xB8\xD7\xA2");                   // 备注
constexpr QByteArrayView kWavelength("\xB2\xA8\xB3\xA4");                    // 波长
constexpr QByteArrayView kLinear("\xCF\xDF\xD0\xD4");                        // 线性
constexpr QByteArrayView kLog("\xB6\xD4\xCA\xFD");                           // 对数
constexpr QByteArrayView kWlCal("\xB2\xA8\xB3\xA4\xD0\xA3\xD7\xBC\xD6\xB5"); // 波长校准值
constexpr QByteArrayView kNm("nm");
constexpr QByteArrayView kW("W");
constexpr QByteArrayView kDbm("dBm");
constexpr QByteArrayView kCr("\r");

// The label of range k without its colon: "量程" k "校准值"; byte 4 is the digit.
QByteArray RangeMarker(int k) {
    QByteArray m("\xC1\xBF\xB3\xCC"
                 "0\xD0\xA3\xD7\xBC\xD6\xB5");
    m[4] = static_cast<char>('0' + k);
    return m;
}

// The markers of a measurement record, in the order CRecordIndex is given them.
enum MeasurementMarker {
    kMkTestTime,
    kMkNoDot,
    kMkNo,
    kMkDescription,
    kMkWavelength,
    kMkLinear,
    kMkLog,
    kMkDbm,
    kMkNm,
    kMkW,
};

// Separators between the fields of a measurement line.
constexpr QByteArrayView kSpaces5("     ");
constexpr QByteArrayView kSpaces7("       ");
constexpr QByteArrayView kSpaces8("        ");
constexpr QByteArrayView kCrLf("\r\n");

// The positions of a few markers in one record text, each at a character start of the walk
// from the record's first byte, found in a single walk. FindFrom answers the searches of
// "r from p" (whose walk begins at p) from them whenever p lies on that walk, which it does
// for every label that is present; otherwise it searches the rest on its own.
class CRecordIndex {
public:
    explicit CRecordIndex(std::initializer_list<QByteArrayView> markers) : m_markers(markers) {
        m_hits.resize(m_markers.size());
        m_firstByte.fill(0);
        for (size_t i = 0; i < m_markers.size(); ++i)
            m_firstByte[static_cast<unsigned char>(m_markers[i][0])] |= 1u << i;
    }

    void Build(QByteArrayView r) {
        m_r = r;
        for (auto& hits : m_hits)
            hits.clear();
        const qsizetype n = r.size();
        m_start.assign(static_cast<size_t>(n), 0);
        const auto* data = reinterpret_cast<const unsigned char*>(r.data());
        for (qsizetype c = 0; c < n; c += gbk::IsLeadByte(data[c]) ? 2 : 1) {
            m_start[static_cast<size_t>(c)] = 1;
            for (unsigned mask = m_firstByte[data[c]]; mask; mask &= mask - 1) {
                const int i = std::countr_zero(mask);
                const QByteArrayView m = m_markers[static_cast<size_t>(i)];
                if (c + m.size() <= n &&
                    std::memcmp(data + c, m.data(), static_cast<size_t>(m.size())) == 0)
                    m_hits[static_cast<size_t>(i)].push_back(c);
            }
        }
    }

    // gbk::Find(r from p, marker), as a position in r; -1 when there is none.
    qsizetype FindFrom(int marker, qsizetype p) const {
        if (p < 0)
            p = 0;
        if (p >= m_r.size())
            return -1;
        if (m_start[static_cast<size_t>(p)]) {
            const auto& hits = m_hits[static_cast<size_t>(marker)];
            const auto it = std::lower_bound(hits.begin(), hits.end(), p);
            return it == hits.end() ? -1 : *it;
        }
        const qsizetype q = gbk::FindByWalk(m_r.sliced(p), m_markers[static_cast<size_t>(marker)]);
        return q < 0 ? -1 : p + q;
    }

    // "r from (position of label + skip), cut before terminator".
    QByteArrayView Between(int label, qsizetype skip, int terminator) const {
        const qsizetype p = std::max<qsizetype>(0, FindFrom(label, 0) + skip);
        if (p >= m_r.size())
            return QByteArrayView();
        const qsizetype q = FindFrom(terminator, p);
        return q < 0 ? QByteArrayView() : m_r.sliced(p, q - p);
    }

    // "the first (position of end in (r from p)) + extra bytes of r from p".
    QByteArrayView Upto(qsizetype p, int end, qsizetype extra) const {
        p = std::max<qsizetype>(0, p);
        if (p >= m_r.size())
            return QByteArrayView();
        const qsizetype q = FindFrom(end, p);
        const qsizetype n = (q < 0 ? -1 : q - p) + extra;
        return n <= 0 ? QByteArrayView() : m_r.sliced(p, qMin(n, m_r.size() - p));
    }

private:
    std::vector<QByteArrayView> m_markers;
    std::array<unsigned, 256> m_firstByte;
    QByteArrayView m_r;
    std::vector<unsigned char> m_start;
    std::vector<std::vector<qsizetype>> m_hits;
};

// The value between the end of label `label` (skip bytes after its start) and `terminator`.
QByteArrayView Between(QByteArrayView r, QByteArrayView label, qsizetype skip,
                       QByteArrayView terminator) {
    return gbk::CutBeforeView(gbk::FromView(r, gbk::FindByWalk(r, label) + skip), terminator);
}

// Removes at most `most` trailing spaces: the separator that the writer put after the value.
QByteArrayView DropSeparator(QByteArrayView v, int most) {
    while (most > 0 && !v.isEmpty() && v.back() == ' ') {
        v.chop(1);
        --most;
    }
    return v;
}

// The readable part of a file: the bytes before its first zero byte.
QByteArrayView TextOf(QByteArrayView file) {
    if (file.isEmpty())
        return file;
    const void* zero = std::memchr(file.data(), 0, static_cast<size_t>(file.size()));
    if (!zero)
        return file;
    return file.first(static_cast<const char*>(zero) - file.data());
}

template <typename CellFn>
QByteArray WriteMeasurementLines(int rows, const CellFn& cell, bool realTime) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(rows) * 150 + 1);
    for (int r = 0; r < rows; ++r) {
        const auto value = [&](int col) {
            QByteArray v = cell(r, col);
            return realTime ? gbk::TrimmedRight(v) : v;
        };
        out.append(kLabelTestTime).append(value(COL_TEST_TIME)).append(kSpaces7);
        out.append(kLabelNo).append(value(COL_NO)).append(kSpaces7);
        out.append(kLabelDescription).append(value(COL_DESCRIPTION)).append(kSpaces8);
        out.append(kLabelWavelength).append(value(COL_WAVELENGTH));
        out.append(realTime ? QByteArrayView(" nm     ") : QByteArrayView("nm     "));
        out.append(kLabelLinear).append(value(COL_LINEAR)).append(kSpaces5);
        out.append(kLabelLog).append(value(COL_LOG));
        out.append(realTime ? QByteArrayView(" dBm     ") : QByteArrayView("dBm     "));
        out.append(kCrLf);
    }
    out.append('\0');
    return out;
}

QByteArray WriteFromTable(const ITableSource& rows, bool realTime) {
    return WriteMeasurementLines(
        rows.RowCount(), [&](int r, int c) { return rows.CellText(r, c); }, realTime);
}

QByteArray WriteFromRecords(const std::vector<MeasurementRecord>& rows, bool realTime) {
    return WriteMeasurementLines(
        static_cast<int>(rows.size()),
        [&](int r, int c) { return rows[static_cast<size_t>(r)][c]; }, realTime);
}

// The walk both readers make over a file's text. A record begins at each `start` marker, found
// from the current position s (T is the text from s; its searches count character starts from
// s); its text runs up to `tail` bytes past the start of the first `end` marker after s.
// Without one the file ends inside its last record: the rest of the text is that record, and
// the only one left. The next record is looked for from two bytes past the end marker's start,
// so at least one byte goes every pass. At most `limit` records are read; truncated tells
// whether more were there. read(record text, complete: the end marker was found) takes each.
template <typename ReadFn>
qsizetype WalkRecords(QByteArrayView text, QByteArrayView start, QByteArrayView end, qsizetype tail,
                      qsizetype limit, bool* truncated, const ReadFn& read) {
    CForwardFinder recordStart(text, start);
    CForwardFinder recordEnd(text, end);
    qsizetype s = 0;
    qsizetype count = 0;
    if (truncated)
        *truncated = false;
    while (recordStart.Find(s) >= 0) {
        if (count >= limit) {
            if (truncated)
                *truncated = true;
            break;
        }
        const QByteArrayView t = text.sliced(s);
        const qsizetype found = recordEnd.Find(s);
        const qsizetype d = found < 0 ? -1 : found - s;
        read(found < 0 ? t : gbk::MidView(t, 0, d + tail), found >= 0);
        ++count;
        if (found < 0)
            break;
        s += d + 2;
        if (s > text.size())
            break;
    }
    return count;
}

} // namespace

QByteArray WriteRealTimeFile(const ITableSource& rows) {
    return WriteFromTable(rows, true);
}
QByteArray WriteHistoryFile(const ITableSource& rows) {
    return WriteFromTable(rows, false);
}
QByteArray WriteRealTimeFile(const std::vector<MeasurementRecord>& rows) {
    return WriteFromRecords(rows, true);
}
QByteArray WriteHistoryFile(const std::vector<MeasurementRecord>& rows) {
    return WriteFromRecords(rows, false);
}

bool IsMeasurementFile(QByteArrayView file, MeasurementFileKind kind) {
    return file.startsWith('\0') || ReadMeasurementRecords(
                                        file, kind, [](MeasurementRecord&&) {}, 1) > 0;
}

bool IsSystemParamFile(QByteArrayView file) {
    return file.startsWith('\0') || ReadSystemParamRecords(
                                        file, [](SystemParamRecord&&) {}, 1) > 0;
}

qsizetype ReadMeasurementRecords(QByteArrayView file, MeasurementFileKind kind,
                                 const MeasurementVisitor& visit, qsizetype limit,
                                 bool* truncated) {
    const bool realTime = kind == MeasurementFileKind::RealTime;
    CRecordIndex index{kTestTime, kNoDot, kNo,  kDescription, kWavelength,
                       kLinear,   kLog,   kDbm, kNm,          kW};
    // The record text runs up to and including the first "dBm".
    return WalkRecords(
        TextOf(file), kTestTime, kDbm, 3, limit, truncated, [&](QByteArrayView r, bool complete) {
            index.Build(r);
            MeasurementRecord rec;
            rec[COL_NO] =
                DropSeparator(index.Between(kMkNoDot, 4, kMkDescription), 7).toByteArray();
            rec[COL_DESCRIPTION] =
                DropSeparator(index.Between(kMkDescription, 5, kMkWavelength), 8).toByteArray();
            rec[COL_WAVELENGTH] =
                DropSeparator(index.Between(kMkWavelength, 5, kMkNm), realTime ? 1 : 0)
                    .toByteArray();
            // The linear power runs up to and including its first "W". A record cut short before
            // its label has none (its other values end at labels it lacks, so they are empty).
            if (complete || index.FindFrom(kMkLinear, 0) >= 0)
                rec[COL_LINEAR] =
                    index.Upto(index.FindFrom(kMkLinear, 0) + 9, kMkW, 1).toByteArray();
            rec[COL_LOG] =
                DropSeparator(index.Between(kMkLog, 9, kMkDbm), realTime ? 1 : 0).toByteArray();
            // The test time ends one byte before the "No" of the number label.
            rec[COL_TEST_TIME] =
                DropSeparator(index.Upto(index.FindFrom(kMkTestTime, 0) + 9, kMkNo, -1), 6)
                    .toByteArray();
            visit(std::move(rec));
        });
}

ReadResult<MeasurementRecord> ReadMeasurementRecords(QByteArrayView file, MeasurementFileKind kind,
                                                     qsizetype limit) {
    ReadResult<MeasurementRecord> result;
    ReadMeasurementRecords(
        file, kind, [&](MeasurementRecord&& rec) { result.records.push_back(std::move(rec)); },
        limit, &result.truncated);
    return result;
}

qsizetype ReadSystemParamRecords(QByteArrayView file, const SystemParamVisitor& visit,
                                 qsizetype limit, bool* truncated) {
    QByteArray ranges[8];
    for (int k = 0; k < 8; ++k)
        ranges[k] = RangeMarker(k);
    // The record text ends 28 bytes after the start of the range 7 label: the label, its colon
    // and a value of at most 13 bytes before "dBm".
    return WalkRecords(TextOf(file), kWavelength, ranges[7], 28, limit, truncated,
                       [&](QByteArrayView r, bool complete) {
                           // In a record cut short, a value whose label is missing is empty rather
                           // than a piece taken from a fixed place of the text.
                           const auto value = [&](QByteArrayView label, qsizetype skip,
                                                  QByteArrayView terminator) {
                               if (!complete && gbk::FindByWalk(r, label) < 0)
                                   return QByteArray();
                               return Between(r, label, skip, terminator).toByteArray();
                           };
                           SystemParamRecord rec;
                           rec[SYS_COL_WAVELENGTH] = value(kWavelength, 5, kNm);
                           rec[SYS_COL_WL_CAL] = value(kWlCal, 11, kCr);
                           for (int k = 0; k < 8; ++k)
                               rec[SYS_COL_RANGE0 + k] = value(ranges[k], 12, kDbm);
                           visit(std::move(rec));
                       });
}

ReadResult<SystemParamRecord> ReadSystemParamRecords(QByteArrayView file, qsizetype limit) {
    ReadResult<SystemParamRecord> result;
    ReadSystemParamRecords(
        file, [&](SystemParamRecord&& rec) { result.records.push_back(std::move(rec)); }, limit,
        &result.truncated);
    return result;
}

int AtoiValue(QByteArrayView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < n && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace datafiles
