// The messages the program adds, written out in both languages.
#include "common/ProgramMessages.h"

#include <gtest/gtest.h>

namespace {

using namespace program_messages;

// Each row carries the five complete texts for one language, with the path and the reason already
// in place, so a changed word, colon or line break fails. The branded and generic rows of one
// tongue hold the same texts and are still listed separately, because the functions are called
// with four distinct values.
TEST(ProgramMessages, BothLanguagesWordForWord) {
    const QString path = QStringLiteral("/d/a.ref");
    const QString why = QStringLiteral("Permission denied");
    const struct {
        UiLanguage language;
        const char* saveFailed;
        const char* openFailed;
        const char* recordLimit;
        const char* chartFailed;
        const char* notEncoded;
    } cases[] = {
        {LANG_CN_BRANDED, "无法写入文件 /d/a.ref：Permission denied\n数据未保存。",
         "无法读取文件 /d/a.ref：Permission denied",
         "文件 /d/a.ref 中的记录超过 7 条，只显示前 7 条。",
         "图形无法保存到 /d/a.ref：Permission denied", "无法生成图片"},
        {LANG_CN_GENERIC, "无法写入文件 /d/a.ref：Permission denied\n数据未保存。",
         "无法读取文件 /d/a.ref：Permission denied",
         "文件 /d/a.ref 中的记录超过 7 条，只显示前 7 条。",
         "图形无法保存到 /d/a.ref：Permission denied", "无法生成图片"},
        {LANG_EN_BRANDED,
         "The file /d/a.ref could not be written: Permission denied\nThe data were not saved.",
         "The file /d/a.ref could not be read: Permission denied",
         "The file /d/a.ref holds more than 7 records; the first 7 are shown.",
         "The chart could not be saved to /d/a.ref: Permission denied",
         "the picture could not be encoded"},
        {LANG_EN_GENERIC,
         "The file /d/a.ref could not be written: Permission denied\nThe data were not saved.",
         "The file /d/a.ref could not be read: Permission denied",
         "The file /d/a.ref holds more than 7 records; the first 7 are shown.",
         "The chart could not be saved to /d/a.ref: Permission denied",
         "the picture could not be encoded"},
        // Without a language the message still says what happened.
        {LANG_UNSET,
         "The file /d/a.ref could not be written: Permission denied\nThe data were not saved.",
         "The file /d/a.ref could not be read: Permission denied",
         "The file /d/a.ref holds more than 7 records; the first 7 are shown.",
         "The chart could not be saved to /d/a.ref: Permission denied",
         "the picture could not be encoded"},
    };
    for (const auto& c : cases) {
        // The language's number is printed with a failure, since the Chinese rows are alike among
        // themselves and so are the English ones.
        SCOPED_TRACE(static_cast<int>(c.language));
        EXPECT_EQ(SaveFailed(c.language, path, why), QString::fromUtf8(c.saveFailed));
        EXPECT_EQ(OpenFailed(c.language, path, why), QString::fromUtf8(c.openFailed));
        // The limit appears twice in the text, in "more than 7 records" and in "the first 7 are
        // shown", so one argument has to fill two places.
        EXPECT_EQ(RecordLimit(c.language, path, 7), QString::fromUtf8(c.recordLimit));
        EXPECT_EQ(ChartSaveFailed(c.language, path, why), QString::fromUtf8(c.chartFailed));
        EXPECT_EQ(PictureNotEncoded(c.language), QString::fromUtf8(c.notEncoded));
    }
}

TEST(ProgramMessages, ChartMenuItems) {
    EXPECT_EQ(CopyChartItem(LANG_CN_BRANDED), QString::fromUtf8("复制图形"));
    EXPECT_EQ(SaveChartItem(LANG_CN_GENERIC), QString::fromUtf8("将图形保存为 PNG"));
    EXPECT_EQ(CopyChartItem(LANG_EN_GENERIC), QStringLiteral("copy chart"));
    EXPECT_EQ(SaveChartItem(LANG_EN_BRANDED), QStringLiteral("save chart as PNG"));
}

TEST(ProgramMessages, ReasonsInTheInterfaceLanguage) {
    const struct {
        FailureKind kind;
        const char* chinese;
    } cases[] = {
        {FailureKind::NotFound, "文件不存在。"},
        {FailureKind::NotRegularFile, "这不是一个普通文件。"},
        {FailureKind::TooLarge, "文件太大。"},
        // The system's own words where the program has none.
        {FailureKind::PermissionDenied, "system words"},
        {FailureKind::Io, "system words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The same system text goes into each kind, so the result shows which source Reason
        // picked: in Chinese, NotFound gives a sentence of its own, while Io hands "system words"
        // through.
        const Outcome failed = Outcome::Failure(c.kind, QStringLiteral("system words"));
        EXPECT_EQ(Reason(LANG_CN_BRANDED, failed), QString::fromUtf8(c.chinese));
        EXPECT_EQ(Reason(LANG_CN_GENERIC, failed), QString::fromUtf8(c.chinese));
        // English and an unset language pass the system text on for all five kinds, also for those
        // that have a Chinese sentence.
        EXPECT_EQ(Reason(LANG_EN_BRANDED, failed), QStringLiteral("system words"));
        EXPECT_EQ(Reason(LANG_UNSET, failed), QStringLiteral("system words"));
    }
}

// Filling the texts with chained QString::arg calls would break here. Once /x/%2.ref is in the
// text, its %2 looks like the place for the next argument, and the reason would land inside the
// path. Path and reason have to come out exactly as they went in.
TEST(ProgramMessages, PlaceHoldersInThePathOrReasonStayAsTheyAre) {
    EXPECT_EQ(OpenFailed(LANG_EN_BRANDED, QStringLiteral("/x/%2.ref"), QStringLiteral("%1")),
              QStringLiteral("The file /x/%2.ref could not be read: %1"));
    // The number goes in beside a path that contains %2. Both places for the limit must show 3,
    // and the %2 must survive.
    EXPECT_EQ(
        RecordLimit(LANG_EN_BRANDED, QStringLiteral("/x/%2.ref"), 3),
        QStringLiteral("The file /x/%2.ref holds more than 3 records; the first 3 are shown."));
}

} // namespace
