#pragma once
// The pass/fail limits dialog: choose the profile the rows are judged by (or none), and keep
// user profiles: new ones, copies of any profile (the built-in ones included), edits and
// deletes. Profiles are saved and deleted in the store at once; the choice is made on OK.
// Built-in profiles are shown read-only. Every refused input gets a message naming what is
// wrong, and the editor keeps what was typed.
//
// UI thread only.
#include "common/MessageBoxSeam.h"
#include "common/UiLanguage.h"
#include "limits/LimitProfile.h"
#include "limits/LimitTexts.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

class CDialogLimits : public QDialog {
    Q_OBJECT
public:
    // `store` (not owned) keeps the user profiles and the choice; without one only the
    // built-in profiles are offered and nothing can be kept.
    CDialogLimits(limits::IProfileStore* store, UiLanguage language, QWidget* parent = nullptr);

    QComboBox* ChoiceList() const { return m_cbChoice; }
    QListWidget* ProfileList() const { return m_lbProfiles; }
    QLineEdit* NameEdit() const { return m_edName; }
    QTableWidget* LimitTable() const { return m_tbLimits; }
    QPushButton* NewButton() const { return m_btNew; }
    QPushButton* CopyButton() const { return m_btCopy; }
    QPushButton* DeleteButton() const { return m_btDelete; }
    QPushButton* AddRowButton() const { return m_btAddRow; }
    QPushButton* SaveButton() const { return m_btSave; }
    QPushButton* OkButton() const { return m_btOk; }
    QPushButton* CancelButton() const { return m_btCancel; }

    // The profile in the editor as typed; false (with a message) when a cell is not a number.
    bool EditedProfile(limits::LimitProfile* profile);
    // Saves the profile in the editor; false (with a message) when it is refused.
    bool SaveEdited();

    const limits::LimitTexts& Texts() const { return m_texts; }

private:
    void Reload(const QString& showName);
    void ShowProfile(int listRow);
    void FillEditor(const limits::LimitProfile& profile, bool editable);
    void AddLimitRow(const QString& nm, const QString& lowest, const QString& highest);
    void OnNew();
    void OnCopy();
    void OnDelete();
    void OnOk();
    // A refused input (warning icon) or a store that failed (error icon).
    void Warn(const QString& text, MsgIcon icon = MsgIcon::Warning);
    void StoreFailed(const Outcome& outcome);
    bool Ask(const QString& text);
    const limits::LimitProfile* ListedProfile(int listRow) const;

    limits::IProfileStore* m_pStore;
    UiLanguage m_language;
    limits::LimitTexts m_texts;
    QList<limits::LimitProfile> m_profiles; // as listed: built-in first
    // The stored name of the user profile in the editor; empty for a new profile.
    QString m_strEditingName;

    QComboBox* m_cbChoice = nullptr;
    QListWidget* m_lbProfiles = nullptr;
    QLineEdit* m_edName = nullptr;
    QTableWidget* m_tbLimits = nullptr;
    QPushButton* m_btNew = nullptr;
    QPushButton* m_btCopy = nullptr;
    QPushButton* m_btDelete = nullptr;
    QPushButton* m_btAddRow = nullptr;
    QPushButton* m_btRemoveRow = nullptr;
    QPushButton* m_btSave = nullptr;
    QPushButton* m_btOk = nullptr;
    QPushButton* m_btCancel = nullptr;
};
