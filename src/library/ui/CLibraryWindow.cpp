#include "library/ui/CLibraryWindow.h"

#include "common/MessageBoxSeam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace library {

CLibraryWindow::CLibraryWindow(CResultsLibrary& library, UiLanguage language, Hooks hooks,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), m_library(library), m_language(language),
      m_texts(LoadLibraryTexts(language)), m_hooks(std::move(hooks)),
      m_model(library, m_texts, this) {
    setObjectName(QStringLiteral("libraryWindow"));
    setWindowTitle(m_texts.windowTitle);
    resize(1100, 650);

    auto* filters = new QHBoxLayout;
    m_fromOn = new QCheckBox(m_texts.testFrom, this);
    m_from = new QDateTimeEdit(QDateTime(QDate::currentDate().addMonths(-1), QTime(0, 0)), this);
    m_from->setDisplayFormat(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    m_from->setCalendarPopup(true);
    m_toOn = new QCheckBox(m_texts.testTo, this);
    m_to = new QDateTimeEdit(QDateTime(QDate::currentDate(), QTime(23, 59, 59)), this);
    m_to->setDisplayFormat(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    m_to->setCalendarPopup(true);
    m_wavelength = new QComboBox(this);
    m_description = new QLineEdit(this);
    m_description->setPlaceholderText(m_texts.description);
    m_sourceKind = new QComboBox(this);
    m_sourceKind->addItem(m_texts.anySource, 0);
    m_sourceKind->addItem(m_texts.sourceDownload, static_cast<int>(SourceKind::HistoryDownload));
    m_sourceKind->addItem(m_texts.sourceRealTime, static_cast<int>(SourceKind::RealTime));
    m_sourceKind->addItem(m_texts.sourceFile, static_cast<int>(SourceKind::DataFile));
    m_sourceKind->addItem(m_texts.sourceTeam, static_cast<int>(SourceKind::TeamServer));
    m_source = new QLineEdit(this);
    m_source->setPlaceholderText(m_texts.source);
    m_verdict = new QComboBox(this);
    auto* apply = new QPushButton(m_texts.apply, this);
    auto* reset = new QPushButton(m_texts.reset, this);
    // Two rows, so that every box keeps the width its text needs at the window's first size.
    const QFontMetrics metrics = fontMetrics();
    for (QLineEdit* edit : {m_description, m_source})
        edit->setMinimumWidth(metrics.horizontalAdvance(edit->placeholderText()) + 24);
    for (QComboBox* box : {m_wavelength, m_sourceKind, m_verdict})
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The verdict box is as wide as its widest text, with or without a profile.
    m_verdict->setMinimumWidth(std::max({metrics.horizontalAdvance(m_texts.noProfile),
                                         metrics.horizontalAdvance(m_texts.anyVerdict),
                                         metrics.horizontalAdvance(m_texts.pass),
                                         metrics.horizontalAdvance(m_texts.fail)}) +
                               48);
    filters->addWidget(m_fromOn);
    filters->addWidget(m_from);
    filters->addWidget(m_toOn);
    filters->addWidget(m_to);
    filters->addWidget(m_wavelength);
    filters->addWidget(new QLabel(m_texts.verdict, this));
    filters->addWidget(m_verdict);
    filters->addStretch(1);
    auto* more = new QHBoxLayout;
    more->addWidget(m_description, 2);
    more->addWidget(m_sourceKind);
    more->addWidget(m_source, 2);
    more->addWidget(apply);
    more->addWidget(reset);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("libraryNote"));
    m_note->setWordWrap(true);
    m_note->hide();

    m_table = new QTableView(this);
    m_table->setModel(&m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The indicator first: enabling sorting sorts by it at once (by the No. column otherwise,
    // which the library keeps no index for), and that is the window's first query.
    m_table->horizontalHeader()->setSortIndicator(LIB_COL_TEST_TIME, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    // Fixed row heights: the view never asks every row for its size.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Times are shown whole: the widest of a sample time and the title.
    const QString sampleTime = QStringLiteral("2088/08/28 28:58:58");
    const QString sampleStored = QLocale::system().toString(
        QDateTime(QDate(2088, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
    const QFontMetrics cells = m_table->fontMetrics();
    const QFontMetrics titles = m_table->horizontalHeader()->fontMetrics();
    for (int c = 0; c < LIBRARY_COLUMNS; ++c) {
        int width = c == LIB_COL_SOURCE ? 240 : 120;
        if (c == LIB_COL_TEST_TIME)
            width = cells.horizontalAdvance(sampleTime);
        else if (c == LIB_COL_STORED || c == LIB_COL_DELETED)
            width = cells.horizontalAdvance(sampleStored);
        width = std::max({width, titles.horizontalAdvance(m_texts.columns.value(c)) + 28, 60});
        m_table->setColumnWidth(c, width + 16);
    }

    auto* buttons = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("count"));
    auto* show = new QPushButton(m_texts.showInTextPage, this);
    auto* remove = new QPushButton(m_texts.deleteFromLibrary, this);
    auto* close = new QPushButton(m_texts.close, this);
    buttons->addWidget(m_count, 1);
    buttons->addWidget(show);
    buttons->addWidget(remove);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(more);
    layout->addWidget(m_note);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);

    connect(apply, &QPushButton::clicked, this, &CLibraryWindow::ApplyFilter);
    connect(m_description, &QLineEdit::returnPressed, this, &CLibraryWindow::ApplyFilter);
    connect(m_source, &QLineEdit::returnPressed, this, &CLibraryWindow::ApplyFilter);
    connect(reset, &QPushButton::clicked, this, &CLibraryWindow::ClearFilter);
    connect(show, &QPushButton::clicked, this, &CLibraryWindow::ShowSelectedInTextPage);
    connect(remove, &QPushButton::clicked, this, &CLibraryWindow::DeleteSelectedFromLibrary);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_table, &QTableView::doubleClicked, this, &CLibraryWindow::ShowSelectedInTextPage);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &CLibraryWindow::ShowCount);
    connect(&m_model, &CLibraryTableModel::CountChanged, this, &CLibraryWindow::ShowCount);

    UpdateVerdictBox();
    FillWavelengths();
    ShowCount();
    ShowNote();
}

void CLibraryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    UpdateVerdictBox();
}

void CLibraryWindow::UpdateVerdictBox() {
    m_profile =
        m_hooks.currentProfile ? m_hooks.currentProfile() : std::optional<limits::LimitProfile>();
    const int current = m_verdict->currentIndex();
    m_verdict->clear();
    if (!m_profile) {
        m_verdict->addItem(m_texts.noProfile, static_cast<int>(VerdictFilter::Any));
        m_verdict->setEnabled(false);
        return;
    }
    m_verdict->addItem(m_texts.anyVerdict, static_cast<int>(VerdictFilter::Any));
    m_verdict->addItem(m_texts.pass, static_cast<int>(VerdictFilter::Pass));
    m_verdict->addItem(m_texts.fail, static_cast<int>(VerdictFilter::Fail));
    m_verdict->setToolTip(m_profile->name);
    m_verdict->setEnabled(true);
    m_verdict->setCurrentIndex(std::max(0, current));
}

void CLibraryWindow::FillWavelengths() {
    const int chosen = m_wavelength->currentData().toInt();
    std::vector<int> wavelengths;
    (void)StoredWavelengths(m_library, &wavelengths);
    m_wavelength->clear();
    m_wavelength->addItem(m_texts.anyWavelength, 0);
    for (int nm : wavelengths)
        m_wavelength->addItem(QStringLiteral("%1 nm").arg(nm), nm);
    const int at = m_wavelength->findData(chosen);
    m_wavelength->setCurrentIndex(at < 0 ? 0 : at);
}

void CLibraryWindow::ApplyFilter() {
    UpdateVerdictBox();
    LibraryFilter f;
    if (m_fromOn->isChecked())
        f.testFrom = m_from->dateTime();
    if (m_toOn->isChecked())
        f.testTo = m_to->dateTime();
    if (const int nm = m_wavelength->currentData().toInt(); nm > 0)
        f.wavelengthNm = nm;
    f.descriptionContains = m_description->text();
    if (const int kind = m_sourceKind->currentData().toInt(); kind > 0)
        f.sourceKind = static_cast<SourceKind>(kind);
    f.sourceContains = m_source->text();
    f.verdict = static_cast<VerdictFilter>(m_verdict->currentData().toInt());
    f.profile = m_profile;
    if (const Outcome o = m_model.SetQuery(f, m_model.Sort()); !o)
        ShowError(o);
}

void CLibraryWindow::ClearFilter() {
    m_fromOn->setChecked(false);
    m_toOn->setChecked(false);
    m_wavelength->setCurrentIndex(0);
    m_description->clear();
    m_sourceKind->setCurrentIndex(0);
    m_source->clear();
    m_verdict->setCurrentIndex(0);
    ApplyFilter();
}

void CLibraryWindow::Refresh() {
    FillWavelengths();
    (void)m_model.Reload(); // a failure shows where the count would be
    ShowNote();
}

void CLibraryWindow::Present() {
    Refresh();
    // show() alone leaves a minimised window minimised.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void CLibraryWindow::SetNote(const QString& note) {
    m_fixedNote = note;
    ShowNote();
}

void CLibraryWindow::ShowNote() {
    QString note = m_fixedNote;
    if (note.isEmpty() && m_library.IsInMemory())
        note = m_texts.demoNote;
    // A library that cannot be written says so in words of its own, and stops saying so as soon
    // as it can be written again.
    if (note.isEmpty() && m_library.IsOpen() && !m_library.CanWrite())
        note = m_texts.readOnlyNote.arg(FailureReason(
            m_language,
            Outcome::Failure(FailureKind::PermissionDenied, QString(),
                             m_library.IsReadOnly() && m_library.FileSchemaVersion() >
                                                           CResultsLibrary::SchemaVersion()
                                 ? kFaultCodeNewer
                                 : 0),
            m_library.Path()));
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

void CLibraryWindow::ShowCount() {
    if (!m_model.LastError()) {
        m_count->setText(m_texts.readFailed.arg(FailureReason(m_language, m_model.LastError())));
        return;
    }
    m_count->setText(m_model.Counting()     ? m_texts.countFormat.arg(QStringLiteral("..."))
                     : m_model.Count() == 1 ? m_texts.countOne
                                            : m_texts.countFormat.arg(m_model.Count()));
}

void CLibraryWindow::ShowError(const Outcome& outcome) {
    MessageBoxRequest box;
    box.text = m_texts.readFailed.arg(FailureReason(m_language, outcome));
    box.caption = m_texts.windowTitle;
    box.icon = MsgIcon::Warning;
    box.owner = this;
    ShowMessageBox(box);
}

std::vector<qint64> CLibraryWindow::SelectedIds() const {
    std::vector<qint64> ids;
    QModelIndexList rows = m_table->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    ids.reserve(static_cast<size_t>(rows.size()));
    for (const QModelIndex& index : rows)
        if (const qint64 id = m_model.RowId(index.row()); id != 0)
            ids.push_back(id);
    return ids;
}

void CLibraryWindow::ShowSelectedInTextPage() {
    const std::vector<qint64> ids = SelectedIds();
    if (ids.empty()) {
        MessageBoxRequest box;
        box.text = m_texts.nothingSelected;
        box.caption = m_texts.windowTitle;
        box.owner = this;
        ShowMessageBox(box);
        return;
    }
    if (m_hooks.showInTextPage)
        m_hooks.showInTextPage(ids);
}

void CLibraryWindow::DeleteSelectedFromLibrary() {
    const std::vector<qint64> ids = SelectedIds();
    MessageBoxRequest box;
    box.caption = m_texts.windowTitle;
    box.owner = this;
    if (ids.empty()) {
        box.text = m_texts.nothingSelected;
        ShowMessageBox(box);
        return;
    }
    box.text = ids.size() == 1 ? m_texts.askDeleteOne : m_texts.askDelete.arg(ids.size());
    box.buttons = MsgButtons::YesNo;
    box.icon = MsgIcon::Question;
    if (ShowMessageBox(box) != MsgAnswer::Yes)
        return;
    if (const Outcome removed = m_library.RemoveRecords(ids); !removed) {
        MessageBoxRequest failed;
        failed.text = m_texts.storeFailed.arg(FailureReason(m_language, removed));
        failed.caption = m_texts.windowTitle;
        failed.icon = MsgIcon::Warning;
        failed.owner = this;
        ShowMessageBox(failed);
        return;
    }
    m_table->clearSelection();
    Refresh();
}

} // namespace library
