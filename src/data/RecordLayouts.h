#pragma once
// The column layouts of the record list: every layout change empties the list, deletes column 0
// ten times and inserts its own columns with the titles of the interface language. The text data
// page and the command-line program lay out the same store the same way, so that saving and
// export see the same titles.
//
// Thread ownership: none (functions on a store the caller owns; UI thread for a shown store).
#include "common/UiLanguage.h"

#include <utility>

class CRecordStore;
struct CMainTexts;

namespace layouts {

// Measurement records: No., wavelength, linear and logarithmic power, test time, description.
// The description column is 200 wide for opened files and 150 for a download.
inline constexpr int kFileDescriptionWidth = 200;
inline constexpr int kDownloadDescriptionWidth = 150;
void ApplyMeasurementLayout(CRecordStore& store, const CMainTexts& texts, int descriptionWidth);

// System parameters: wavelength, wavelength calibration, the eight range calibrations.
void ApplySystemParamLayout(CRecordStore& store, const CMainTexts& texts, UiLanguage language);
// Widths of the first and of the other system parameter columns by language.
std::pair<int, int> SystemParamWidths(UiLanguage language);

} // namespace layouts
