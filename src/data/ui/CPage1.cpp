#include "data/ui/CPage1.h"

#include "common/MessageBoxSeam.h"
#include "common/UiLanguage.h"
#include "data/RecordLayouts.h"
#include "data/ui/CellDelegate.h"
#include "graph/ui/CPage2.h"
#include "limits/LimitTexts.h"
#include "text/GbkCodec.h"

#include <QApplication>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

CPage1* g_pPage1 = nullptr;
IPageStatusPane* g_pPageStatusPane = nullptr;
QTabBar* g_pPageTabs = nullptr;

CPage1::CPage1(QWidget* parent, CRecordStore* store)
    : QWidget(parent), m_ownStore(store ? nullptr : std::make_unique<CRecordStore>()),
      m_store(store ? *store : *m_ownStore), m_list(nullptr) {
    g_pPage1 = this;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&m_list);
    m_list.SetStore(&m_store);
    m_store.SetPublicationInterval(kStreamFrameMs);
    m_scrollTimer.setSingleShot(true);
    connect(&m_scrollTimer, &QTimer::timeout, this, &CPage1::ScrollToLastRow);
    m_list.CellDelegate()->SetRowVerdicts(&m_verdicts, limits::LoadLimitTexts(LANG_UNSET));
    connect(&m_verdicts, &CRowVerdicts::Changed, m_list.viewport(), qOverload<>(&QWidget::update));
    m_files.SetSummarySource([this]() -> std::optional<xlsxexport::SummarySheet> {
        std::optional<limits::LimitSummary> summary = LimitSummary();
        if (!summary)
            return std::nullopt;
        return xlsxexport::SummarySheet{std::move(*summary),
                                        limits::LoadLimitTexts(ClassifyLanguage(m_strLanguage))};
    });
}

CPage1::~CPage1() {
    SetWaitCursor(false);
    if (g_pPage1 == this)
        g_pPage1 = nullptr;
}

bool CPage1::OnInitDialog() {
    LoadPageTexts();
    m_list.CellDelegate()->SetRowVerdicts(&m_verdicts,
                                          limits::LoadLimitTexts(ClassifyLanguage(m_strLanguage)));
    if (!m_bMainTextsGiven)
        m_mainTexts = LoadMainTexts(ClassifyLanguage(m_strLanguage));
    ApplyRecordsLayout();
    return true;
}

bool CPage1::Create(QWidget* parent) {
    setParent(parent);
    return OnInitDialog();
}

void CPage1::LoadPageTexts() {
    m_strLanguage = ReadUiLanguageText();
    m_texts = ::LoadPageTexts(ClassifyLanguage(m_strLanguage));
    m_fileTexts = LoadFileTexts(ClassifyLanguage(m_strLanguage));
    m_files.SetLanguage(ClassifyLanguage(m_strLanguage));
}

void CPage1::SetMainTexts(const CMainTexts& texts) {
    m_mainTexts = texts;
    m_bMainTextsGiven = true;
}

void CPage1::SetLimitProfile(std::optional<limits::LimitProfile> profile) {
    m_verdicts.SetProfile(std::move(profile));
}

std::optional<limits::LimitSummary> CPage1::LimitSummary() const {
    if (!m_verdicts.Profile() || g_bParaFileShown)
        return std::nullopt;
    return SummariseTable(m_store, *m_verdicts.Profile());
}

void CPage1::ApplyRecordsLayout() {
    layouts::ApplyMeasurementLayout(m_store, m_mainTexts, layouts::kFileDescriptionWidth);
}

void CPage1::ApplyDownloadLayout() {
    layouts::ApplyMeasurementLayout(m_store, m_mainTexts, layouts::kDownloadDescriptionWidth);
}

std::pair<int, int> CPage1::SystemParamWidths(UiLanguage language) {
    return layouts::SystemParamWidths(language);
}

void CPage1::ApplySystemParamLayout() {
    layouts::ApplySystemParamLayout(m_store, m_mainTexts, ClassifyLanguage(m_strLanguage));
}

bool CPage1::PostMessage(PrivateMessage message) {
    void (CPage1::*handler)() = nullptr;
    switch (message) {
    case WM_SAVE_DATA:
        handler = &CPage1::OnSaveData;
        break;
    case WM_OPEN_DATA:
        handler = &CPage1::OnOpenData;
        break;
    case WM_EXPORT_DATA:
        handler = &CPage1::OnExportData;
        break;
    default:
        return false;
    }
    QMetaObject::invokeMethod(this, handler, Qt::QueuedConnection);
    return true;
}

void CPage1::SetSaveDataProcedure(std::function<void()> procedure) {
    m_fnSaveData = std::move(procedure);
}

void CPage1::SetOpenDataProcedure(std::function<void()> procedure) {
    m_fnOpenData = std::move(procedure);
}

void CPage1::SetExportDataProcedure(std::function<void()> procedure) {
    m_fnExportData = std::move(procedure);
}

void CPage1::SetClockResultHandler(std::function<void(const QByteArray&)> handler) {
    m_fnClockResult = std::move(handler);
}

void CPage1::OnSaveData() {
    if (m_fnSaveData)
        m_fnSaveData();
    else
        m_files.OnSaveData();
}

void CPage1::OnOpenData() {
    if (m_fnOpenData)
        m_fnOpenData();
    else
        m_files.OnOpenData();
}

void CPage1::OnExportData() {
    if (m_fnExportData)
        m_fnExportData();
    else
        m_files.OnExportData();
}

void CPage1::ShowPageMessage(const QByteArray& gbkText) {
    MessageBoxRequest request;
    request.text = gbk::ToUnicode(gbkText);
    request.caption = gbk::ToUnicode(m_texts.m_strMsgCaption);
    request.buttons = MsgButtons::Ok;
    request.owner = this;
    ShowMessageBox(request);
}

void CPage1::EnsureLastRowVisible() {
    if (m_scrollTimer.isActive())
        return;
    qint64 delay = 0;
    if (m_sinceLastScroll.isValid())
        delay = std::max<qint64>(0, kStreamFrameMs - m_sinceLastScroll.elapsed());
    m_scrollTimer.start(static_cast<int>(delay));
}

void CPage1::ScrollToLastRow() {
    m_sinceLastScroll.start();
    ++m_nScrollCount;
    if (m_store.RowCount() > 0)
        m_list.EnsureRowVisible(m_store.RowCount() - 1);
}

void CPage1::HandleClockResult(const QByteArray& reply) {
    if (m_fnClockResult)
        m_fnClockResult(reply);
}

void CPage1::ShowStatusText(const QByteArray& gbkText) {
    // Posted like every status text, so that it keeps its place among the link's.
    if (g_pPageStatusPane)
        g_pPageStatusPane->PostStatusText(gbkText);
}

int CPage1::TabCount() const {
    return g_pPageTabs ? g_pPageTabs->count() : 0;
}

void CPage1::DeleteTab(int index) {
    QTabBar* tabs = g_pPageTabs;
    if (!tabs)
        return;
    if (index >= 0 && index < tabs->count())
        tabs->removeTab(index);
}

void CPage1::InsertTab(int index, const QByteArray& gbkTitle) {
    QTabBar* tabs = g_pPageTabs;
    if (!tabs)
        return;
    tabs->insertTab(std::clamp(index, 0, tabs->count()), gbk::ToUnicode(gbkTitle));
}

void CPage1::SelectTab(int index) {
    QTabBar* tabs = g_pPageTabs;
    if (!tabs)
        return;
    if (index >= 0 && index < tabs->count())
        tabs->setCurrentIndex(index);
}

CGraphData* CPage1::GraphData() {
    return g_pPage2 ? &g_pPage2->Data() : nullptr;
}

void CPage1::PostClearChart() {
    ::PostClearChart();
}

void CPage1::PostPlotData() {
    ::PostPlotData();
}

void CPage1::SetWaitCursor(bool on) {
    if (on == m_bWaitCursor)
        return;
    m_bWaitCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

QObject* CPage1::DialogOwner() const {
    return const_cast<CPage1*>(this);
}
