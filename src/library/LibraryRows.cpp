#include "library/LibraryRows.h"

#include "data/RecordLayouts.h"
#include "data/RecordStore.h"
#include "data/Records.h"

namespace library {

std::vector<qint64> ListAsHistory(CRecordStore& store, const CMainTexts& texts,
                                  std::span<const LibraryRecord> records) {
    layouts::ApplyMeasurementLayout(store, texts, layouts::kDownloadDescriptionWidth);
    std::vector<qint64> ids;
    ids.reserve(records.size());
    for (const LibraryRecord& r : records) {
        const int row = store.InsertRow(store.RowCount(), r.cells[COL_NO]);
        for (int c = COL_WAVELENGTH; c < MEASUREMENT_COLUMNS; ++c)
            store.SetCellText(row, c, r.cells[c]);
        ids.push_back(r.id);
    }
    return ids;
}

} // namespace library
