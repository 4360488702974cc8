#pragma once
// The messages the program shows beyond the interface's text tables (a file that cannot be
// saved or opened, a file with more records than are shown, a chart picture that cannot be
// saved) and the items of the chart's context menu, in the interface language: Chinese for the
// Chinese languages, English otherwise (also unset: such a message must still say what
// happened). The reason given by the system or the file layer is passed in; Reason words it.
#include "base/Outcome.h"
#include "common/UiLanguage.h"

#include <QString>

namespace program_messages {

QString SaveFailed(UiLanguage language, const QString& path, const QString& reason);
QString OpenFailed(UiLanguage language, const QString& path, const QString& reason);
// Open of a file in which no record begins (no bytes, another program's file): no data file.
QString NotADataFile(UiLanguage language, const QString& path);
QString RecordLimit(UiLanguage language, const QString& path, qsizetype shown);
QString ChartSaveFailed(UiLanguage language, const QString& path, const QString& reason);
// What went wrong, for the messages above: in Chinese the program's own words for a missing
// file, a path that is no regular file and a file too large; otherwise the words of the
// operation that failed (the system's error text, or the file layer's English).
QString Reason(UiLanguage language, const Outcome& outcome);
// The items of the chart's context menu.
QString CopyChartItem(UiLanguage language);
QString SaveChartItem(UiLanguage language);
// The reason when the chart could not be turned into a picture.
QString PictureNotEncoded(UiLanguage language);

} // namespace program_messages
