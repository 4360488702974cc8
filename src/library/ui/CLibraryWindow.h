#pragma once
// The library window: the stored records in a lazy table, with filters (test time range,
// wavelength, text in the description, source, pass/fail against the chosen limit profile),
// sorting by any column, "Show in the text page" and "Delete from library" (asked first).
//
// Thread ownership: UI thread only.
#include "library/LibraryTexts.h"
#include "library/ResultsLibrary.h"
#include "library/ui/LibraryTableModel.h"
#include "limits/LimitProfile.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace library {

class CLibraryWindow : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // The chosen limit profile; without one the pass/fail filter is off.
        std::function<std::optional<limits::LimitProfile>()> currentProfile;
        // Shows the records in the text data page; false when refused.
        std::function<bool(std::span<const qint64> ids)> showInTextPage;
    };

    CLibraryWindow(CResultsLibrary& library, UiLanguage language, Hooks hooks,
                   QWidget* parent = nullptr);

    // Reads the filter fields and shows the records that pass.
    void ApplyFilter();
    // Empties the filter fields and shows every record.
    void ClearFilter();
    // Counts again (the library changed); the filter stays.
    void Refresh();
    // The ids of the selected rows, in table order.
    std::vector<qint64> SelectedIds() const;
    void ShowSelectedInTextPage();
    void DeleteSelectedFromLibrary();

    // The parts, for tests.
    CLibraryTableModel& Model() { return m_model; }
    QTableView* Table() const { return m_table; }
    QCheckBox* FromEnabled() const { return m_fromOn; }
    QCheckBox* ToEnabled() const { return m_toOn; }
    QDateTimeEdit* FromEdit() const { return m_from; }
    QDateTimeEdit* ToEdit() const { return m_to; }
    QComboBox* WavelengthBox() const { return m_wavelength; }
    QLineEdit* DescriptionEdit() const { return m_description; }
    QComboBox* VerdictBox() const { return m_verdict; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillWavelengths();
    void UpdateVerdictBox();
    void ShowCount();
    void ShowError(const Outcome& outcome);

    CResultsLibrary& m_library;
    UiLanguage m_language;
    LibraryTexts m_texts;
    Hooks m_hooks;
    CLibraryTableModel m_model;
    std::optional<limits::LimitProfile> m_profile;

    QCheckBox* m_fromOn = nullptr;
    QDateTimeEdit* m_from = nullptr;
    QCheckBox* m_toOn = nullptr;
    QDateTimeEdit* m_to = nullptr;
    QComboBox* m_wavelength = nullptr;
    QLineEdit* m_description = nullptr;
    QComboBox* m_sourceKind = nullptr;
    QLineEdit* m_source = nullptr;
    QComboBox* m_verdict = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_count = nullptr;
};

} // namespace library
