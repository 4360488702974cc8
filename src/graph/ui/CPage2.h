#pragma once
// The graphic data page: the logarithmic powers of an opened real-time data file as a line
// chart, one point per record against its row, under a header line that names the file.
//
// The page reads nothing and talks to no meter. The text data page's file loader writes the
// point buffer and the row count (Data()) and posts WM_CLEAR_CHART / WM_PLOT_DATA (PostClearChart
// and PostPlotData below); the read-history command posts WM_CLEAR_CHART. What is plotted and
// what the header says is decided by CGraphData; the page copies it into its chart objects.
// It never touches the clipboard by itself: its context menu copies the chart or saves it as a
// PNG picture on request.
//
// The view creates it hidden, e.g. `m_page2 = new CPage2(ReadUiLanguage(), tabParent);
// m_page2->SetShownFile(&page1FileCommands); m_page2->hide();`. It records itself in g_pPage2.
//
// Thread ownership: UI thread only.
#include "common/UiLanguage.h"
#include "graph/GraphData.h"

#include <QImage>
#include <QWidget>

class QCategoryAxis;
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QMenu;
class QValueAxis;

class CPage2 : public QWidget {
    Q_OBJECT
public:
    // `language` chooses the category axis title (LoadGraphTexts). After construction the chart
    // shows GRAPH_MIN_ROWS empty rows and the header is empty.
    explicit CPage2(UiLanguage language, QWidget* parent = nullptr);
    ~CPage2() override;

    // The point buffer and row count the file loader writes.
    CGraphData& Data() { return m_data; }
    const CGraphData& Data() const { return m_data; }
    // Where the file-shown flag and the shown path come from (the text data page); may be null.
    void SetShownFile(const IShownFile* shown) { m_pShownFile = shown; }

    // WM_CLEAR_CHART and WM_PLOT_DATA.
    void OnClearChart();
    void OnPlotData();

    // m_strXTitle by language: "测试时长(秒)", "Test time duration(s)", or empty.
    void LoadGraphTexts(UiLanguage language);
    const QString& XTitle() const { return m_strXTitle; }

    // The chart objects, as shown.
    QChartView* ChartView() const { return m_chartView; }
    QChart* Chart() const { return m_chart; }
    QLineSeries* Series() const { return m_series; }
    QValueAxis* ValueAxis() const { return m_valueAxis; }
    QCategoryAxis* CategoryAxis() const { return m_categoryAxis; }
    QString HeaderText() const; // the header line (control 1016)

    // The context menu's actions: "copy chart" puts the picture on the clipboard, "save chart as
    // PNG" asks for a file name (file dialog seam) and writes it; a failure gets a message box.
    QImage ChartImage() const;
    void CopyChart();
    bool SaveChartAsPng();
    // The context menu (owned by `parent`).
    QMenu* CreateContextMenu(QWidget* parent);

    // The category labels are every tenth row and the last; when the rows are too dense for
    // the page's width, every 20th, 50th, ... row (see CGraphData::LabelStep) and the last.
    int LabelStep() const { return m_nLabelStep; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetupChart();
    void ShowOutcome(); // copies CGraphData's rows, labels, line and header to the controls
    void ShowRowLabels(int rows);
    int FittingLabelStep(int rows) const;

    CGraphData m_data;
    const IShownFile* m_pShownFile = nullptr;
    UiLanguage m_language = LANG_UNSET;
    QString m_strXTitle;

    QLabel* m_header = nullptr;
    QChartView* m_chartView = nullptr;
    QChart* m_chart = nullptr;
    QLineSeries* m_series = nullptr;
    QValueAxis* m_valueAxis = nullptr;
    QCategoryAxis* m_categoryAxis = nullptr;
    int m_nLabelledRows = -1; // the row count the category labels were made for
    int m_nLabelStep = 10;    // and the step between labelled rows
};

// The one graphic data page, recorded by its constructor (null before and after it lives).
extern CPage2* g_pPage2;

// Post WM_CLEAR_CHART / WM_PLOT_DATA to g_pPage2: a queued call, handled on the UI thread after
// the caller returns; nothing when there is no page.
void PostClearChart();
void PostPlotData();
