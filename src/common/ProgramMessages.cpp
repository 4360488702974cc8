#include "common/ProgramMessages.h"

namespace program_messages {
namespace {

// One message in both languages, as UTF-8 source text with Qt's %1, %2 place holders.
struct Message {
    const char* chinese;
    const char* english;
};

constexpr Message kSaveFailed{"无法写入文件 %1：%2\n数据未保存。",
                              "The file %1 could not be written: %2\nThe data were not saved."};
constexpr Message kOpenFailed{"无法读取文件 %1：%2", "The file %1 could not be read: %2"};
constexpr Message kNotADataFile{"文件 %1 中没有记录，不是数据文件。",
                                "The file %1 holds no record; it is not a data file."};
constexpr Message kRecordLimit{"文件 %1 中的记录超过 %2 条，只显示前 %2 条。",
                               "The file %1 holds more than %2 records; the first %2 are shown."};
constexpr Message kChartSaveFailed{"图形无法保存到 %1：%2",
                                   "The chart could not be saved to %1: %2"};
constexpr const char* kChineseNotFound = "文件不存在。";
constexpr const char* kChineseNotRegularFile = "这不是一个普通文件。";
constexpr const char* kChineseTooLarge = "文件太大。";
constexpr Message kCopyChartItem{"复制图形", "copy chart"};
constexpr Message kSaveChartItem{"将图形保存为 PNG", "save chart as PNG"};
constexpr Message kPictureNotEncoded{"无法生成图片", "the picture could not be encoded"};

QString Text(UiLanguage language, const Message& m) {
    return QString::fromUtf8(IsChinese(language) ? m.chinese : m.english);
}

} // namespace

QString SaveFailed(UiLanguage language, const QString& path, const QString& reason) {
    return Text(language, kSaveFailed).arg(path, reason);
}

QString OpenFailed(UiLanguage language, const QString& path, const QString& reason) {
    return Text(language, kOpenFailed).arg(path, reason);
}

QString NotADataFile(UiLanguage language, const QString& path) {
    return Text(language, kNotADataFile).arg(path);
}

QString RecordLimit(UiLanguage language, const QString& path, qsizetype shown) {
    return Text(language, kRecordLimit).arg(path, QString::number(shown));
}

QString ChartSaveFailed(UiLanguage language, const QString& path, const QString& reason) {
    return Text(language, kChartSaveFailed).arg(path, reason);
}

QString Reason(UiLanguage language, const Outcome& outcome) {
    if (IsChinese(language)) {
        switch (outcome.Kind()) {
        case FailureKind::NotFound:
            return QString::fromUtf8(kChineseNotFound);
        case FailureKind::NotRegularFile:
            return QString::fromUtf8(kChineseNotRegularFile);
        case FailureKind::TooLarge:
            return QString::fromUtf8(kChineseTooLarge);
        default:
            break;
        }
    }
    return outcome.Detail();
}

QString CopyChartItem(UiLanguage language) {
    return Text(language, kCopyChartItem);
}

QString SaveChartItem(UiLanguage language) {
    return Text(language, kSaveChartItem);
}

QString PictureNotEncoded(UiLanguage language) {
    return Text(language, kPictureNotEncoded);
}

} // namespace program_messages
