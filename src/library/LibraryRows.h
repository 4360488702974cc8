#pragma once
// Library records as rows of a record store, the way the text page lists them after a history
// download: the download's columns, one row per record in the order given, the cells as stored.
// The window shows them so (from the library window), the command line exports them so.
//
// Thread ownership: the thread that owns the store.
#include "library/ResultsLibrary.h"

#include <QtGlobal>
#include <span>
#include <vector>

class CRecordStore;
struct CMainTexts;

namespace library {

// Replaces the store's rows and columns by these records (column titles from texts); returns the
// records' ids in row order.
std::vector<qint64> ListAsHistory(CRecordStore& store, const CMainTexts& texts,
                                  std::span<const LibraryRecord> records);

} // namespace library
