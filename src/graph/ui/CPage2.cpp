#include "graph/ui/CPage2.h"

#include "common/AtomicFile.h"
#include "common/FileDialogSeam.h"
#include "common/MessageBoxSeam.h"
#include "common/MessageTexts.h"
#include "common/ProgramMessages.h"
#include "text/GbkCodec.h"

#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPen>
#include <QVBoxLayout>
#include <QValueAxis>

CPage2* g_pPage2 = nullptr;

namespace {

constexpr int kValueMin = -50;
constexpr int kValueMax = 50;
constexpr int kValueMajorStep = 10;
constexpr int kValueMinorStep = 1;

QString MessageCaption(UiLanguage language) {
    if (IsChinese(language))
        return QString::fromUtf8("信息提示");
    if (IsEnglish(language))
        return QStringLiteral("Massage prompt");
    return QString();
}

} // namespace

CPage2::CPage2(UiLanguage language, QWidget* parent) : QWidget(parent), m_language(language) {
    g_pPage2 = this;

    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_chart = new QChart();
    m_chartView = new QChartView(m_chart, this);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_header);
    layout->addWidget(m_chartView, 1);

    LoadGraphTexts(language);
    m_data.ClearPoints();
    SetupChart();
    // Still resetting and no file shown: every row is empty.
    m_data.RebuildChart(m_pShownFile);
    ShowOutcome();
}

CPage2::~CPage2() {
    if (g_pPage2 == this)
        g_pPage2 = nullptr;
}

void CPage2::LoadGraphTexts(UiLanguage language) {
    m_language = language;
    m_strXTitle = CGraphData::CategoryAxisTitle(language);
    if (m_categoryAxis)
        m_categoryAxis->setTitleText(m_strXTitle);
}

void CPage2::SetupChart() {
    m_chart->setTitle(QString());
    m_chart->setBackgroundBrush(Qt::white);
    m_chart->setBackgroundRoundness(0);
    m_chart->legend()->hide();

    m_valueAxis = new QValueAxis(m_chart);
    m_valueAxis->setRange(kValueMin, kValueMax);
    m_valueAxis->setTickCount((kValueMax - kValueMin) / kValueMajorStep + 1);
    m_valueAxis->setMinorTickCount(kValueMajorStep / kValueMinorStep - 1);
    m_valueAxis->setLabelFormat(QStringLiteral("%d"));
    m_valueAxis->setTitleText(CGraphData::ValueAxisTitle());
    m_valueAxis->setMinorGridLineVisible(false); // minor divisions as ticks on the axis only

    m_categoryAxis = new QCategoryAxis(m_chart);
    m_categoryAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_categoryAxis->setStartValue(0);
    m_categoryAxis->setGridLineVisible(false);
    // Turned upright, a label needs only the height of its font along the axis.
    m_categoryAxis->setLabelsAngle(-90);
    m_categoryAxis->setTitleText(m_strXTitle);

    m_series = new QLineSeries(m_chart);
    m_series->setPen(QPen(QColor(255, 0, 0), 2));
    m_series->setPointLabelsVisible(false);
    m_chart->addSeries(m_series);
    m_chart->addAxis(m_categoryAxis, Qt::AlignBottom);
    m_chart->addAxis(m_valueAxis, Qt::AlignLeft);
    m_series->attachAxis(m_categoryAxis);
    m_series->attachAxis(m_valueAxis);
}

int CPage2::FittingLabelStep(int rows) const {
    // The plot is the page less the value axis and the margins; the labels stand upright, so
    // each needs the height of a line of its font.
    const double axisPixels = qMax(100, width() - 140);
    const double labelExtent = QFontMetrics(m_categoryAxis->labelsFont()).height() + 4;
    return CGraphData::LabelStep(rows, axisPixels, labelExtent);
}

void CPage2::ShowRowLabels(int rows) {
    const int step = FittingLabelStep(rows);
    if (rows == m_nLabelledRows && step == m_nLabelStep)
        return;
    m_nLabelledRows = rows;
    m_nLabelStep = step;
    const QStringList old = m_categoryAxis->categoriesLabels();
    for (const QString& label : old)
        m_categoryAxis->remove(label);
    // The blank labels of the other rows are no categories: a category reaches from the
    // labelled row before it to its own row.
    for (int r : CGraphData::LabelledRows(rows, step))
        m_categoryAxis->append(QString::number(r), r);
    m_categoryAxis->setRange(0, qMax(rows, 1));
}

void CPage2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_nLabelledRows >= 0)
        ShowRowLabels(m_nLabelledRows);
}

void CPage2::ShowOutcome() {
    ShowRowLabels(m_data.RowCount());
    const std::vector<int>& plotted = m_data.Plotted();
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(plotted.size()));
    for (size_t i = 0; i < plotted.size(); ++i)
        points.append(QPointF(static_cast<qreal>(i + 1), plotted[i]));
    m_series->replace(points);
    m_header->setText(m_data.Header());
}

void CPage2::OnClearChart() {
    m_data.OnClearChart(m_pShownFile);
    ShowOutcome();
}

void CPage2::OnPlotData() {
    m_data.OnPlotData(m_pShownFile);
    ShowOutcome();
}

QString CPage2::HeaderText() const {
    return m_header->text();
}

QImage CPage2::ChartImage() const {
    return m_chartView->grab().toImage();
}

void CPage2::CopyChart() {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(ChartImage());
}

bool CPage2::SaveChartAsPng() {
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.filters = {QStringLiteral("PNG (*.png)")};
    // The question is asked below, on the name that is written, extension included.
    request.confirmOverwrite = false;
    request.owner = this;
    const FileDialogResult chosen = ShowFileDialog(request);
    if (!chosen.accepted || chosen.path.isEmpty())
        return false;
    QString path = chosen.path;
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        path += QLatin1String(".png");
    const QFileInfo existing(path);
    if (existing.exists() || existing.isSymLink()) {
        MessageBoxRequest ask;
        ask.text = gbk::ToUnicode(LoadFileTexts(m_language).m_strAskReplace).arg(path);
        ask.caption = MessageCaption(m_language);
        ask.buttons = MsgButtons::YesNo;
        ask.owner = this;
        if (ShowMessageBox(ask) != MsgAnswer::Yes)
            return false;
    }

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const Outcome saved =
        ChartImage().save(&buffer, "PNG")
            ? WriteFileAtomically(path, png)
            : Outcome::Failure(FailureKind::Io, program_messages::PictureNotEncoded(m_language));
    if (saved)
        return true;
    MessageBoxRequest box;
    box.text = program_messages::ChartSaveFailed(m_language, path,
                                                 program_messages::Reason(m_language, saved));
    box.caption = MessageCaption(m_language);
    box.icon = MsgIcon::Stop;
    box.owner = this;
    ShowMessageBox(box);
    return false;
}

QMenu* CPage2::CreateContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(program_messages::CopyChartItem(m_language), this, &CPage2::CopyChart);
    menu->addAction(program_messages::SaveChartItem(m_language), this,
                    [this] { SaveChartAsPng(); });
    return menu;
}

void CPage2::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void PostClearChart() {
    if (g_pPage2)
        QMetaObject::invokeMethod(g_pPage2, &CPage2::OnClearChart, Qt::QueuedConnection);
}

void PostPlotData() {
    if (g_pPage2)
        QMetaObject::invokeMethod(g_pPage2, &CPage2::OnPlotData, Qt::QueuedConnection);
}
