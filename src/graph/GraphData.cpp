#include "graph/GraphData.h"

#include <algorithm>
#include <iterator>

CGraphData::CGraphData() {
    m_points.fill(GRAPH_NO_POINT);
}

QString CGraphData::CategoryAxisTitle(UiLanguage language) {
    if (IsChinese(language))
        return QString::fromUtf8("测试时长(秒)");
    if (IsEnglish(language))
        return QStringLiteral("Test time duration(s)");
    return QString();
}

QString CGraphData::RowLabel(int row, int rowCount) {
    if (row % 10 == 0 || row == rowCount)
        return QString::number(row);
    return QStringLiteral(" ");
}

std::vector<int> CGraphData::LabelledRows(int rowCount, int step) {
    std::vector<int> rows;
    if (step < 1)
        step = 1;
    for (int r = step; r <= rowCount; r += step)
        rows.push_back(r);
    if (rowCount >= 1 && rowCount % step != 0)
        rows.push_back(rowCount);
    return rows;
}

int CGraphData::LabelStep(int rowCount, double axisPixels, double labelExtent) {
    static constexpr int kSteps[] = {10, 20, 50, 100, 200, 500, 1000};
    if (rowCount < 1 || axisPixels <= 0)
        return kSteps[0];
    const double perRow = axisPixels / rowCount;
    for (int step : kSteps)
        if (perRow * step >= labelExtent)
            return step;
    return kSteps[std::size(kSteps) - 1];
}

int CGraphData::RowCountForRecords(qsizetype n) {
    return static_cast<int>(std::clamp<qsizetype>(n, GRAPH_MIN_ROWS, GRAPH_MAX_POINTS));
}

void CGraphData::ClearPoints() {
    m_points.fill(GRAPH_NO_POINT);
    m_nFileRecords = 0;
}

bool CGraphData::SetPoint(int slot, int dbm) {
    if (slot < 0 || slot >= GRAPH_MAX_POINTS)
        return false;
    m_points[static_cast<size_t>(slot)] = dbm;
    return true;
}

void CGraphData::SetRowCount(int rows) {
    m_nRowCount = std::clamp(rows, 0, GRAPH_MAX_POINTS);
}

void CGraphData::SetFileRecordCount(qsizetype n) {
    m_nFileRecords = std::max<qsizetype>(0, n);
}

int CGraphData::Point(int slot) const {
    if (slot < 0 || slot >= GRAPH_MAX_POINTS)
        return GRAPH_NO_POINT;
    return m_points[static_cast<size_t>(slot)];
}

void CGraphData::OnClearChart(const IShownFile* shown) {
    m_bReset = true;
    RebuildChart(shown);
    m_bReset = false;
    m_strHeader.clear();
}

void CGraphData::OnPlotData(const IShownFile* shown) {
    m_bReset = false;
    m_strHeader.clear();
    RebuildChart(shown);
}

void CGraphData::RebuildChart(const IShownFile* shown) {
    const bool fileShown = shown && shown->FileShown();
    if (m_bReset && !fileShown) {
        // Every row is emptied.
        m_plotted.clear();
        return;
    }
    if (!fileShown)
        return; // nothing to plot and nothing to clear: the chart keeps what it shows
    if (m_nRowCount >= 1) {
        m_strHeader = HeaderPrefix() + shown->FilePath();
        if (m_nFileRecords > GRAPH_MAX_POINTS)
            m_strHeader += QStringLiteral("   (the first %1 of %2 records are plotted)")
                               .arg(GRAPH_MAX_POINTS)
                               .arg(m_nFileRecords);
    }
    // The line runs from row 1 to the row before the first empty slot.
    m_plotted.clear();
    for (int r = 1; r <= m_nRowCount; ++r) {
        const int value = m_points[static_cast<size_t>(r - 1)];
        if (value == GRAPH_NO_POINT)
            break;
        m_plotted.push_back(value);
    }
}
