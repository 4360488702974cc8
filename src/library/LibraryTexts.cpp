#include "library/LibraryTexts.h"

#include "common/InterfaceLocale.h"

namespace library {

LibraryTexts LoadLibraryTexts(UiLanguage language) {
    LibraryTexts t;
    t.dates = InterfaceLocale(language);
    if (IsChinese(language)) {
        t.windowTitle = QStringLiteral("测试结果库");
        t.columns = {QStringLiteral("序号"),          QStringLiteral("波长"),
                     QStringLiteral("线性功率"),      QStringLiteral("对数功率"),
                     QStringLiteral("测试时间"),      QStringLiteral("备注"),
                     QStringLiteral("来源"),          QStringLiteral("存入时间"),
                     QStringLiteral("仪表中删除时间")};
        t.testFrom = QStringLiteral("测试时间从");
        t.testTo = QStringLiteral("到");
        t.wavelength = QStringLiteral("波长");
        t.description = QStringLiteral("备注包含");
        t.source = QStringLiteral("来源");
        t.verdict = QStringLiteral("判定");
        t.anyWavelength = QStringLiteral("全部波长");
        t.anySource = QStringLiteral("全部来源");
        t.anyVerdict = QStringLiteral("全部");
        t.pass = QStringLiteral("合格");
        t.fail = QStringLiteral("不合格");
        t.noProfile = QStringLiteral("未选择限值方案");
        t.sourceDownload = QStringLiteral("历史数据下载");
        t.sourceRealTime = QStringLiteral("实时数据");
        t.sourceFile = QStringLiteral("数据文件");
        t.sourceTeam = QStringLiteral("团队服务器");
        t.apply = QStringLiteral("筛选");
        t.reset = QStringLiteral("清除筛选");
        t.showInTextPage = QStringLiteral("在文本页显示");
        t.deleteFromLibrary = QStringLiteral("从结果库删除");
        t.close = QStringLiteral("关闭");
        t.countFormat = QStringLiteral("共 %1 条记录");
        t.askDelete = QStringLiteral("确定从结果库删除选中的 %1 条记录吗？");
        t.nothingSelected = QStringLiteral("请先选择记录");
        t.waitHistory = QStringLiteral("请等待历史数据读取结束");
        t.storeFailed = QStringLiteral("测试结果库无法写入，记录暂存在内存中：%1");
        t.refusedDelete =
            QStringLiteral("要删除的记录无法存入测试结果库，因此没有向仪表发送删除命令。\n%1");
        t.readFailed = QStringLiteral("无法读取测试结果库：%1");
        return t;
    }
    t.windowTitle = QStringLiteral("Results library");
    t.columns = {QStringLiteral("No."),
                 QStringLiteral("Wavelength"),
                 QStringLiteral("Linear power"),
                 QStringLiteral("Log power"),
                 QStringLiteral("Test time"),
                 QStringLiteral("Description"),
                 QStringLiteral("Source"),
                 QStringLiteral("Stored"),
                 QStringLiteral("Deleted in meter")};
    t.testFrom = QStringLiteral("Test time from");
    t.testTo = QStringLiteral("to");
    t.wavelength = QStringLiteral("Wavelength");
    t.description = QStringLiteral("Description contains");
    t.source = QStringLiteral("Source");
    t.verdict = QStringLiteral("Pass/fail");
    t.anyWavelength = QStringLiteral("All wavelengths");
    t.anySource = QStringLiteral("All sources");
    t.anyVerdict = QStringLiteral("All");
    t.pass = QStringLiteral("Pass");
    t.fail = QStringLiteral("Fail");
    t.noProfile = QStringLiteral("No limit profile chosen");
    t.sourceDownload = QStringLiteral("History download");
    t.sourceRealTime = QStringLiteral("Real-time readings");
    t.sourceFile = QStringLiteral("Data file");
    t.sourceTeam = QStringLiteral("Team server");
    t.apply = QStringLiteral("Filter");
    t.reset = QStringLiteral("Clear filter");
    t.showInTextPage = QStringLiteral("Show in the text page");
    t.deleteFromLibrary = QStringLiteral("Delete from library");
    t.close = QStringLiteral("Close");
    t.countFormat = QStringLiteral("%1 records");
    t.askDelete = QStringLiteral("Delete the %1 selected records from the results library?");
    t.nothingSelected = QStringLiteral("Select records first.");
    t.waitHistory = QStringLiteral("Please wait until the history data reading has finished.");
    t.storeFailed =
        QStringLiteral("The results library cannot be written; records wait in memory: %1");
    t.refusedDelete = QStringLiteral("The records to be deleted could not be stored in the "
                                     "results library, so no delete command was sent to the "
                                     "meter.\n%1");
    t.readFailed = QStringLiteral("The results library cannot be read: %1");
    return t;
}

QString FailureReason(UiLanguage language, const Outcome& outcome) {
    const bool cn = IsChinese(language);
    QString reason;
    switch (outcome.Kind()) {
    case FailureKind::Busy:
        reason = cn ? QStringLiteral("结果库正被另一个程序占用（已锁定）。")
                    : QStringLiteral("The library is locked by another program.");
        break;
    case FailureKind::PermissionDenied:
        reason = cn ? QStringLiteral("结果库文件或文件夹是只读的。")
                    : QStringLiteral("The library file or its folder is read-only.");
        break;
    case FailureKind::NotFound:
        reason = cn ? QStringLiteral("结果库无法打开。")
                    : QStringLiteral("The library could not be opened.");
        break;
    default:
        reason = cn ? QStringLiteral("写入失败（磁盘可能已满）。")
                    : QStringLiteral("Writing failed (the disk may be full).");
        break;
    }
    if (!outcome.Detail().isEmpty())
        reason += QLatin1Char('\n') + outcome.Detail();
    return reason;
}

QString SourceKindText(const LibraryTexts& texts, SourceKind kind) {
    switch (kind) {
    case SourceKind::HistoryDownload:
        return texts.sourceDownload;
    case SourceKind::RealTime:
        return texts.sourceRealTime;
    case SourceKind::DataFile:
        return texts.sourceFile;
    case SourceKind::TeamServer:
        return texts.sourceTeam;
    }
    return {};
}

} // namespace library
