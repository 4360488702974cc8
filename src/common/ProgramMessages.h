#pragma once
// The messages the program shows beyond the interface's text tables (a file that cannot be
// saved or opened, a file with more records than are shown, a chart picture that cannot be
// saved), in the interface language: Chinese for the Chinese languages, English otherwise
// (also unset: such a message must still say what happened). The reason given by the system or
// the file layer is passed in and shown as it is.
#include "common/UiLanguage.h"

#include <QString>

namespace program_messages {

QString SaveFailed(UiLanguage language, const QString& path, const QString& reason);
QString OpenFailed(UiLanguage language, const QString& path, const QString& reason);
QString RecordLimit(UiLanguage language, const QString& path, qsizetype shown);
QString ChartSaveFailed(UiLanguage language, const QString& path, const QString& reason);
// The reason when the chart could not be turned into a picture.
QString PictureNotEncoded(UiLanguage language);

} // namespace program_messages
