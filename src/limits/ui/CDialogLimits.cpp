/*
 * Lets the user pick the profile in use and create, copy, edit, rename and delete user profiles.
 * Reload copies the profiles into m_profiles and fills the choice box and the list from it; a list
 * row then leads through ShowProfile to the editor. m_strEditingName holds the stored name of the
 * profile being edited and is empty for a new one, a copy or a built-in, which is how SaveEdited
 * tells a rename from an addition. Saving and deleting reach the store at once, so Cancel does not
 * undo them; only the choice waits for OnOk.
 */
#include "limits/ui/CDialogLimits.h"

#include "common/MessageBoxSeam.h"
#include "common/ProgramMessages.h"
#include "limits/PowerValue.h"
#include "limits/ProfileChoice.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The order must match the header labels set in the constructor; LIMIT_COLUMNS is the column count
// given to the table.
enum LimitColumn { COL_NM = 0, COL_LOWEST = 1, COL_HIGHEST = 2, LIMIT_COLUMNS = 3 };

// A cell without an item reads as empty, so callers can treat it like a blank one.
QString CellText(const QTableWidget* table, int row, int col) {
    const QTableWidgetItem* item = table->item(row, col);
    return item ? item->text().trimmed() : QString();
}

// Reads with the C locale, so the decimal sign is a point whatever the user's locale: "-27.5"
// gives -27.5. An empty text or one with a unit, such as "-27 dBm", gives nothing, and the finite
// check turns away "inf" and "nan", which the conversion itself accepts.
std::optional<double> ParseBound(const QString& text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

CDialogLimits::CDialogLimits(limits::IProfileStore* store, UiLanguage language, QWidget* parent)
    : QDialog(parent), m_pStore(store), m_language(language),
      m_texts(limits::LoadLimitTexts(language)) {
    setObjectName(QStringLiteral("limitsDialog"));
    setWindowTitle(m_texts.dialogTitle);

    m_cbChoice = new QComboBox(this);
    m_lbProfiles = new QListWidget(this);
    m_edName = new QLineEdit(this);
    m_tbLimits = new QTableWidget(0, LIMIT_COLUMNS, this);
    m_tbLimits->setHorizontalHeaderLabels(
        {m_texts.colWavelength, m_texts.colLowest, m_texts.colHighest});
    m_tbLimits->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tbLimits->verticalHeader()->setVisible(true);
    m_btNew = new QPushButton(m_texts.newProfile, this);
    m_btCopy = new QPushButton(m_texts.copyProfile, this);
    m_btDelete = new QPushButton(m_texts.deleteProfile, this);
    m_btAddRow = new QPushButton(m_texts.addWavelength, this);
    m_btRemoveRow = new QPushButton(m_texts.removeWavelength, this);
    m_btSave = new QPushButton(m_texts.saveProfile, this);
    m_btOk = new QPushButton(m_texts.ok, this);
    m_btCancel = new QPushButton(m_texts.cancel, this);
    m_btOk->setDefault(true);

    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(new QLabel(m_texts.inUse, this));
    choiceRow->addWidget(m_cbChoice, 1);

    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(m_texts.profiles, this));
    listColumn->addWidget(m_lbProfiles, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(m_btNew);
    listButtons->addWidget(m_btCopy);
    listButtons->addWidget(m_btDelete);
    listColumn->addLayout(listButtons);

    auto* editor = new QGridLayout;
    editor->addWidget(new QLabel(m_texts.name, this), 0, 0);
    editor->addWidget(m_edName, 0, 1, 1, 2);
    editor->addWidget(m_tbLimits, 1, 0, 1, 3);
    editor->addWidget(m_btAddRow, 2, 0);
    editor->addWidget(m_btRemoveRow, 2, 1);
    editor->addWidget(m_btSave, 2, 2);

    auto* middle = new QHBoxLayout;
    middle->addLayout(listColumn, 1);
    middle->addLayout(editor, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btOk);
    buttons->addWidget(m_btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choiceRow);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    connect(m_lbProfiles, &QListWidget::currentRowChanged, this, &CDialogLimits::ShowProfile);
    connect(m_btNew, &QPushButton::clicked, this, &CDialogLimits::OnNew);
    connect(m_btCopy, &QPushButton::clicked, this, &CDialogLimits::OnCopy);
    connect(m_btDelete, &QPushButton::clicked, this, &CDialogLimits::OnDelete);
    connect(m_btAddRow, &QPushButton::clicked, this,
            [this] { AddLimitRow(QString(), QString(), QString()); });
    // Without a current row the last one is removed. In an empty table that comes to row -1, which
    // Qt ignores.
    connect(m_btRemoveRow, &QPushButton::clicked, this, [this] {
        const int row = m_tbLimits->currentRow();
        m_tbLimits->removeRow(row >= 0 ? row : m_tbLimits->rowCount() - 1);
    });
    connect(m_btSave, &QPushButton::clicked, this, &CDialogLimits::SaveEdited);
    connect(m_btOk, &QPushButton::clicked, this, &CDialogLimits::OnOk);
    connect(m_btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Needs all widgets and connections in place. The choice box is still empty here, so Reload
    // finds no earlier choice to keep and settles on the "no profile" entry; the store's choice is
    // therefore set afterwards.
    Reload(m_pStore ? m_pStore->SelectedProfileName() : QString());
    // The choice the dialog opens with is the store's.
    const int chosen = m_cbChoice->findData(m_pStore ? m_pStore->SelectedProfileName() : QString());
    // A selected name that no longer names a profile falls back to entry 0, "no profile".
    m_cbChoice->setCurrentIndex(chosen >= 0 ? chosen : 0);
    m_cbChoice->setEnabled(m_pStore != nullptr);
    resize(760, 420);
}

// List rows and m_profiles share one order, so a row is also an index. The pointer leads into
// m_profiles and is good only until the next Reload; row -1 (nothing selected) gives null.
const limits::LimitProfile* CDialogLimits::ListedProfile(int listRow) const {
    return listRow >= 0 && listRow < m_profiles.size() ? &m_profiles[listRow] : nullptr;
}

// Rebuilds both lists from the store, keeps the dialog's pending choice by name if it still
// exists, and shows the profile named showName, or the first one when there is no such profile.
void CDialogLimits::Reload(const QString& showName) {
    const QString chosen = m_cbChoice->currentData().toString();
    m_profiles = limits::AllProfiles(m_pStore);

    const QSignalBlocker blockChoice(m_cbChoice);
    m_cbChoice->clear();
    m_cbChoice->addItem(m_texts.noProfile, QString());
    for (const limits::LimitProfile& p : m_profiles)
        m_cbChoice->addItem(p.builtIn ? m_texts.builtInMark.arg(p.name) : p.name, p.name);
    const int keep = m_cbChoice->findData(chosen);
    m_cbChoice->setCurrentIndex(keep >= 0 ? keep : 0);

    {
        // While the list is refilled its row changes must not reach ShowProfile, because
        // m_profiles is already the new list. The block ends before setCurrentRow so that
        // selecting works as usual again.
        const QSignalBlocker blockList(m_lbProfiles);
        m_lbProfiles->clear();
        for (const limits::LimitProfile& p : m_profiles)
            m_lbProfiles->addItem(p.builtIn ? m_texts.builtInMark.arg(p.name) : p.name);
    }
    int row = 0;
    // The last match wins, so of two equal names the user profile is shown, as it comes after the
    // built-ins.
    for (int i = 0; i < m_profiles.size(); ++i)
        if (m_profiles[i].name == showName)
            row = i;
    m_lbProfiles->setCurrentRow(row);
    // Fills the editor from the new list whether or not setCurrentRow signalled a change; filling
    // it twice gives the same result.
    ShowProfile(row);
}

void CDialogLimits::ShowProfile(int listRow) {
    const limits::LimitProfile* p = ListedProfile(listRow);
    if (!p)
        return;
    const bool editable = !p->builtIn && m_pStore;
    // Must be set with each profile shown: SaveEdited leaves this name out of the duplicate check
    // and removes it after a rename.
    m_strEditingName = editable ? p->name : QString();
    FillEditor(*p, editable);
    m_btDelete->setEnabled(editable);
    m_btCopy->setEnabled(m_pStore != nullptr);
    m_btNew->setEnabled(m_pStore != nullptr);
}

void CDialogLimits::FillEditor(const limits::LimitProfile& profile, bool editable) {
    m_edName->setText(profile.name);
    m_edName->setReadOnly(!editable);
    // AddLimitRow appends, so the rows of the profile shown before have to go first.
    m_tbLimits->setRowCount(0);
    // The bounds become text here and saving reads that text back through ParseBound, so the
    // stored numbers are those FormatDbm wrote, not the original doubles.
    for (const limits::WavelengthLimit& l : profile.limits)
        AddLimitRow(QString::number(l.wavelengthNm), limits::FormatDbm(l.lowestDbm),
                    limits::FormatDbm(l.highestDbm));
    m_tbLimits->setEditTriggers(editable ? QAbstractItemView::AllEditTriggers
                                         : QAbstractItemView::NoEditTriggers);
    m_tbLimits->setToolTip(editable ? QString() : m_texts.builtInReadOnly);
    for (QPushButton* b : {m_btAddRow, m_btRemoveRow, m_btSave})
        b->setEnabled(editable);
}

void CDialogLimits::AddLimitRow(const QString& nm, const QString& lowest, const QString& highest) {
    const int row = m_tbLimits->rowCount();
    m_tbLimits->insertRow(row);
    m_tbLimits->setItem(row, COL_NM, new QTableWidgetItem(nm));
    m_tbLimits->setItem(row, COL_LOWEST, new QTableWidgetItem(lowest));
    m_tbLimits->setItem(row, COL_HIGHEST, new QTableWidgetItem(highest));
}

void CDialogLimits::OnNew() {
    if (!m_pStore)
        return;
    const QSignalBlocker block(m_lbProfiles);
    m_lbProfiles->clearSelection();
    m_lbProfiles->setCurrentRow(-1);
    // With no stored name, SaveEdited compares the new name with all user profiles and removes
    // none afterwards. Nothing is in the store until then.
    m_strEditingName.clear();
    FillEditor(limits::LimitProfile{m_texts.newName, false, {}}, true);
    AddLimitRow(QString(), QString(), QString());
    m_btDelete->setEnabled(false);
    m_edName->setFocus();
    m_edName->selectAll();
}

void CDialogLimits::OnCopy() {
    const limits::LimitProfile* p = ListedProfile(m_lbProfiles->currentRow());
    if (!p || !m_pStore)
        return;
    // Works on a value copy, so the listed profile stays as it is. Copying a built-in this way
    // gives a profile that can be edited.
    limits::LimitProfile copy = *p;
    copy.builtIn = false;
    copy.name = m_texts.copyOf.arg(p->name);
    const QSignalBlocker block(m_lbProfiles);
    m_lbProfiles->setCurrentRow(-1);
    // A copy is saved as a new profile. If its suggested name is already that of a user profile,
    // the save is refused until the user changes it.
    m_strEditingName.clear();
    FillEditor(copy, true);
    m_btDelete->setEnabled(false);
}

// Reads the editor into profile. On the first bad cell it warns, moves the cursor there and
// returns false, leaving profile partly filled, so the caller must drop it. Names and clashes
// between rows are left to CheckUserProfile.
bool CDialogLimits::EditedProfile(limits::LimitProfile* profile) {
    profile->name = m_edName->text().trimmed();
    profile->builtIn = false;
    profile->limits.clear();
    for (int row = 0; row < m_tbLimits->rowCount(); ++row) {
        const QString nmText = CellText(m_tbLimits, row, COL_NM);
        const QString lowText = CellText(m_tbLimits, row, COL_LOWEST);
        const QString highText = CellText(m_tbLimits, row, COL_HIGHEST);
        if (nmText.isEmpty() && lowText.isEmpty() && highText.isEmpty())
            continue; // a blank row is no limit
        // A trailing unit is allowed, so "1310 nm" gives 1310, while "0" and "1310.5" are refused.
        // The temporary bytes live until the call returns, which is long enough for the view it
        // takes.
        const std::optional<int> nm = limits::ParseWavelengthNm(nmText.toUtf8());
        if (!nm) {
            Warn(limits::ProblemText(m_texts, limits::ProfileProblem::BadWavelength, row));
            m_tbLimits->setCurrentCell(row, COL_NM);
            return false;
        }
        const std::optional<double> low = ParseBound(lowText);
        const std::optional<double> high = ParseBound(highText);
        if (!low || !high) {
            Warn(limits::ProblemText(m_texts, limits::ProfileProblem::BadBound, row));
            // When both bounds are bad the cursor goes to the lowest, so they are corrected from
            // left to right.
            m_tbLimits->setCurrentCell(row, low ? COL_HIGHEST : COL_LOWEST);
            return false;
        }
        profile->limits.append({*nm, *low, *high});
    }
    return true;
}

bool CDialogLimits::SaveEdited() {
    if (!m_pStore)
        return false;
    limits::LimitProfile profile;
    if (!EditedProfile(&profile))
        return false;
    // The profile's own stored name is left out, or saving it without a rename would count as a
    // duplicate.
    QStringList others;
    for (const limits::LimitProfile& p : m_pStore->UserProfiles())
        if (p.name != m_strEditingName)
            others.append(p.name);
    const limits::ProfileCheck check = limits::CheckUserProfile(profile, others);
    if (!check.Ok()) {
        // The row a limit problem is in, as the table numbers it (blank rows counted).
        int tableRow = check.limitIndex;
        // EditedProfile skips blank rows, so a limit index can be smaller than its table row. With
        // row 0 blank and limits in rows 1 and 2, index 1 is reached when kept goes -1, 0, 1,
        // which gives table row 2. For index -1 (name or whole profile) the loop does not run.
        for (int row = 0, kept = -1; row < m_tbLimits->rowCount() && check.limitIndex >= 0; ++row) {
            if (!CellText(m_tbLimits, row, COL_NM).isEmpty() ||
                !CellText(m_tbLimits, row, COL_LOWEST).isEmpty() ||
                !CellText(m_tbLimits, row, COL_HIGHEST).isEmpty())
                ++kept;
            if (kept == check.limitIndex) {
                tableRow = row;
                break;
            }
        }
        Warn(limits::ProblemText(m_texts, check.problem, tableRow));
        return false;
    }
    // The new name is saved before the old one is removed, so a failed save leaves the old profile
    // in the store.
    if (const Outcome saved = m_pStore->SaveUserProfile(profile); !saved) {
        StoreFailed(saved);
        return false;
    }
    // A renamed profile: the old name goes, and a choice of it follows the new name.
    if (!m_strEditingName.isEmpty() && m_strEditingName != profile.name) {
        // A failed removal is reported, but the save stands and the rename goes on.
        if (const Outcome removed = m_pStore->RemoveUserProfile(m_strEditingName); !removed)
            StoreFailed(removed);
        // Tested before Reload, which would drop a choice whose name is gone and fall back to "no
        // profile". After the reload the new name is in the box and can be selected.
        if (m_cbChoice->currentData().toString() == m_strEditingName) {
            Reload(profile.name);
            m_cbChoice->setCurrentIndex(m_cbChoice->findData(profile.name));
            return true;
        }
    }
    Reload(profile.name);
    return true;
}

void CDialogLimits::OnDelete() {
    const limits::LimitProfile* p = ListedProfile(m_lbProfiles->currentRow());
    if (!p || p->builtIn || !m_pStore)
        return;
    // Copied because p points into m_profiles, which Reload replaces.
    const QString name = p->name;
    if (!Ask(m_texts.askDelete.arg(name)))
        return;
    if (const Outcome removed = m_pStore->RemoveUserProfile(name); !removed) {
        StoreFailed(removed);
        return;
    }
    // No name is asked for, so the first profile is shown. If the deleted profile was the pending
    // choice, the box falls back to "no profile".
    Reload(QString());
}

void CDialogLimits::OnOk() {
    const QString chosen = m_cbChoice->currentData().toString();
    // The store is written only when the choice differs from its own. If that fails the dialog
    // stays open, so the user can try again or cancel.
    if (m_pStore && chosen != m_pStore->SelectedProfileName()) {
        if (const Outcome selected = m_pStore->SelectProfile(chosen); !selected) {
            StoreFailed(selected);
            return;
        }
    }
    accept();
}

void CDialogLimits::StoreFailed(const Outcome& outcome) {
    Warn(m_texts.storeFailed.arg(program_messages::Reason(m_language, outcome)), MsgIcon::Stop);
}

void CDialogLimits::Warn(const QString& text, MsgIcon icon) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = m_texts.messageCaption;
    request.buttons = MsgButtons::Ok;
    request.icon = icon;
    request.owner = this;
    ShowMessageBox(request);
}

// Only an explicit Yes counts as consent; any other answer leaves the profile alone.
bool CDialogLimits::Ask(const QString& text) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = m_texts.messageCaption;
    request.buttons = MsgButtons::YesNo;
    request.icon = MsgIcon::Question;
    request.owner = this;
    return ShowMessageBox(request) == MsgAnswer::Yes;
}
