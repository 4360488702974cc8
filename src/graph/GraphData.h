#pragma once
// What the graphic data page shows, without the window: the point buffer that the file loader
// fills, the number of chart rows, the row labels, the header line, and the decisions of the
// chart rebuild. The page (CPage2) only copies the outcome into its chart objects.
//
// The file loader's contract, for a real-time data file of N records: ClearPoints(); SetPoint
// for record i (0-based) with its logarithmic power in whole dBm (i below GRAPH_MAX_POINTS);
// SetRowCount(RowCountForRecords(N)); SetFileRecordCount(N); then the clear message is
// handled before and the plot message after these writes (both are posted).
//
// Thread ownership: UI thread only.
#include "common/UiLanguage.h"

#include <QString>
#include <array>
#include <vector>

inline constexpr int GRAPH_MAX_POINTS = 1000; // slots of the point buffer
inline constexpr int GRAPH_NO_POINT = -1000;  // marks an empty slot
inline constexpr int GRAPH_MIN_ROWS = 300;    // the chart has at least this many rows

// The file the text data page shows: its file-shown flag (set when a real-time or history data
// file is opened, never cleared) and the full path last chosen in the Open dialog.
class IShownFile {
public:
    virtual ~IShownFile() = default;
    virtual bool FileShown() const = 0;
    virtual QString FilePath() const = 0;
};

class CGraphData {
public:
    CGraphData();

    // The header prefix, English in every language (three spaces after the colon).
    static QString HeaderPrefix() { return QStringLiteral("Current Open file:   "); }
    // The title of the value axis, English in every language.
    static QString ValueAxisTitle() { return QStringLiteral("Logarithm power (dBm)"); }
    // The title of the category axis by language; empty for LANG_UNSET.
    static QString CategoryAxisTitle(UiLanguage language);
    // "%d" when row (1-based) is a multiple of 10 or the last row, otherwise " ".
    static QString RowLabel(int row, int rowCount);
    // The rows that carry a label when only every `step`-th row (a multiple of 10) has room for
    // one: the multiples of step and the last row. With step 10 these are the rows whose
    // RowLabel is not blank.
    static std::vector<int> LabelledRows(int rowCount, int step = 10);
    // The smallest step of 10, 20, 50, 100, 200, 500, 1000 rows whose labels are at least
    // labelExtent pixels apart on an axis of axisPixels for rowCount rows.
    static int LabelStep(int rowCount, double axisPixels, double labelExtent);
    // The chart rows for a file of n records: n, at least GRAPH_MIN_ROWS, at most
    // GRAPH_MAX_POINTS.
    static int RowCountForRecords(qsizetype n);

    // The loader's side.
    void ClearPoints();                   // every slot empty, no records
    bool SetPoint(int slot, int dbm);     // false, and nothing written, outside the buffer
    void SetRowCount(int rows);           // clamped to 0..GRAPH_MAX_POINTS
    void SetFileRecordCount(qsizetype n); // records of the file, maybe more than are plotted
    int Point(int slot) const;            // GRAPH_NO_POINT outside the buffer
    int RowCount() const { return m_nRowCount; }
    qsizetype FileRecordCount() const { return m_nFileRecords; }

    // The page's handlers (WM_CLEAR_CHART, WM_PLOT_DATA) and the rebuild they share. `shown`
    // may be null (no text data page: no file shown).
    void OnClearChart(const IShownFile* shown);
    void OnPlotData(const IShownFile* shown);
    void RebuildChart(const IShownFile* shown);

    // The outcome: the header line, and the plotted values of rows 1 .. Plotted().size(). The
    // plot ends at the first empty slot.
    const QString& Header() const { return m_strHeader; }
    const std::vector<int>& Plotted() const { return m_plotted; }
    bool Resetting() const { return m_bReset; }

private:
    std::array<int, GRAPH_MAX_POINTS> m_points;
    int m_nRowCount = GRAPH_MIN_ROWS;
    bool m_bReset = true;
    QString m_strHeader;
    qsizetype m_nFileRecords = 0;
    std::vector<int> m_plotted;
};
