/*
 * Gives a record store the columns of one of two list layouts. Each entry function builds a list
 * of titles and widths and hands it to ReplaceColumns, which empties the store and rebuilds its
 * columns in list order. Records must therefore be filled in after the layout call, as it discards
 * the rows.
 */
#include "data/RecordLayouts.h"

#include "common/MessageTexts.h"
#include "data/RecordStore.h"

#include <QByteArray>
#include <vector>

namespace layouts {
namespace {

// The widest layout has ten columns; every layout change deletes column 0 this often.
constexpr int kColumnsDeletedPerLayout = 10;

struct ColumnSpec {
    QByteArray title;
    int width;
};

void ReplaceColumns(CRecordStore& store, const std::vector<ColumnSpec>& columns) {
    // Rows go first, so that no cells have to be shifted for each column. DeleteColumn returns
    // false once no column is left, so a store with six columns simply gets four calls without
    // effect.
    store.DeleteAllRows();
    for (int i = 0; i < kColumnsDeletedPerLayout; ++i)
        store.DeleteColumn(0);
    int pos = 0;
    for (const ColumnSpec& column : columns)
        store.InsertColumn(pos++, column.title, column.width);
}

} // namespace

void ApplyMeasurementLayout(CRecordStore& store, const CMainTexts& t, int descriptionWidth) {
    ReplaceColumns(store, {{t.m_strColNo, 150},
                           {t.m_strColWavelength, 150},
                           {t.m_strColLinear, 100},
                           {t.m_strColLog, 150},
                           {t.m_strColTestTime, 150},
                           {t.m_strColDescription, descriptionWidth}});
}

std::pair<int, int> SystemParamWidths(UiLanguage language) {
    switch (language) {
    case LANG_CN_BRANDED:
    case LANG_CN_GENERIC:
        return {50, 100};
    case LANG_EN_BRANDED:
    case LANG_EN_GENERIC:
        return {80, 200};
    case LANG_UNSET:
        break;
    }
    // Reached for LANG_UNSET and for a value that is no enumerator.
    return {80, 150};
}

void ApplySystemParamLayout(CRecordStore& store, const CMainTexts& t, UiLanguage language) {
    const auto [first, other] = SystemParamWidths(language);
    std::vector<ColumnSpec> columns;
    columns.push_back({t.m_strColWavelength, first});
    columns.push_back({t.m_strColWlCal, other});
    for (const QByteArray& title : t.m_strColRangeCal)
        columns.push_back({title, other});
    ReplaceColumns(store, columns);
}

} // namespace layouts
