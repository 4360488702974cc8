#include "library/LibraryTexts.h"

#include "common/InterfaceLocale.h"
#include <QDir>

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
        t.countOne = t.countFormat.arg(1);
        t.askDelete = QStringLiteral("确定从结果库删除选中的 %1 条记录吗？");
        t.askDeleteOne = t.askDelete.arg(1);
        t.nothingSelected = QStringLiteral("请先选择记录");
        t.waitHistory = QStringLiteral("请等待历史数据读取结束");
        t.storeFailed = QStringLiteral("测试结果库无法写入，记录暂存在内存中：%1");
        t.refusedDelete =
            QStringLiteral("要删除的记录无法存入测试结果库，因此没有向仪表发送删除命令。\n%1");
        t.readFailed = QStringLiteral("无法读取测试结果库：%1");
        t.deleteRequested = QStringLiteral("已请求删除（%1），仪表未确认");
        t.readOnlyNote = QStringLiteral("测试结果库只读：%1");
        t.demoNote = QStringLiteral("演示：这些记录只保存在内存中，程序结束后不保留。");
        t.deleteAllNotDownloaded = QStringLiteral(
            "自连接以来尚未下载仪表中的历史数据，测试结果库中没有这些记录，删除后将无法找回。\n"
            "是否先下载？\n（是：先下载，不删除；否：不下载，直接删除）");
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
    t.countOne = QStringLiteral("1 record");
    t.askDelete = QStringLiteral("Delete the %1 selected records from the results library?");
    t.askDeleteOne = QStringLiteral("Delete the selected record from the results library?");
    t.nothingSelected = QStringLiteral("Select records first.");
    t.waitHistory = QStringLiteral("Please wait until the history data reading has finished.");
    t.storeFailed =
        QStringLiteral("The results library cannot be written; records wait in memory: %1");
    t.refusedDelete = QStringLiteral("The records to be deleted could not be stored in the "
                                     "results library, so no delete command was sent to the "
                                     "meter.\n%1");
    t.readFailed = QStringLiteral("The results library cannot be read: %1");
    t.deleteRequested = QStringLiteral("delete requested %1, not confirmed by the meter");
    t.readOnlyNote = QStringLiteral("The results library is read-only: %1");
    t.demoNote = QStringLiteral("Demo: these records are kept in memory only and are gone when "
                                "the program ends.");
    t.deleteAllNotDownloaded =
        QStringLiteral("The meter's history records have not been downloaded since Link: the "
                       "results library does not hold them, and after the delete they are gone.\n"
                       "Download them first?\n(Yes: download first, delete nothing; No: delete "
                       "without a download)");
    return t;
}

QString FailureReason(UiLanguage language, const Outcome& outcome, const QString& path) {
    const bool cn = IsChinese(language);
    const QString where = path.isEmpty() ? QString() : QDir::toNativeSeparators(path);
    // "%1": the library's path (with a blank before it in English), or nothing.
    const QString at = where.isEmpty() ? QString()
                                       : (cn ? QStringLiteral("（%1）").arg(where)
                                             : QStringLiteral(" %1").arg(where));
    switch (FaultOf(outcome)) {
    case LibraryFault::None:
        return {};
    case LibraryFault::NotOpen:
        return cn ? QStringLiteral("测试结果库%1未打开。").arg(at)
                  : QStringLiteral("The results library%1 is not open.").arg(at);
    case LibraryFault::Locked:
        return cn ? QStringLiteral("测试结果库%1正被另一个程序长时间锁定。请稍后再试。").arg(at)
                  : QStringLiteral("The results library%1 is kept locked by another program. "
                                   "Try again in a moment.")
                        .arg(at);
    case LibraryFault::ReadOnly:
        return cn ? QStringLiteral(
                        "测试结果库%1或其所在文件夹是只读的。请授予写权限，程序会自动重试。")
                        .arg(at)
                  : QStringLiteral("The results library%1 or its folder is read-only. Give "
                                   "write permission; the program tries again by itself.")
                        .arg(at);
    case LibraryFault::DiskFull:
        return cn ? QStringLiteral("测试结果库%1所在的磁盘已满。请释放磁盘空间。").arg(at)
                  : QStringLiteral("The disk of the results library%1 is full. Free some space.")
                        .arg(at);
    case LibraryFault::Corrupt:
        return cn ? QStringLiteral(
                        "测试结果库%"
                        "1已损坏或不是结果库文件。请将其移走（程序会新建一个）或恢复备份。")
                        .arg(at)
                  : QStringLiteral("The results library%1 is damaged or no library file. Move "
                                   "it aside (the program then starts a new one) or restore a "
                                   "backup.")
                        .arg(at);
    case LibraryFault::Foreign:
        return cn ? QStringLiteral("%1是另一个程序的数据库文件，未做任何改动。请将其移走。")
                        .arg(where.isEmpty() ? QStringLiteral("该文件") : where)
                  : QStringLiteral("%1 is a database of another program; it was left as it is. "
                                   "Move it elsewhere.")
                        .arg(where.isEmpty() ? QStringLiteral("The file") : where);
    case LibraryFault::Newer:
        return cn ? QStringLiteral("测试结果库%1由更新版本的程序创建，本版本只能读取。请更新程序。")
                        .arg(at)
                  : QStringLiteral("The results library%1 was made by a newer version of the "
                                   "program; this version can only read it. Update the program.")
                        .arg(at);
    case LibraryFault::Folder:
        return cn ? QStringLiteral("测试结果库的位置%1是一个文件夹，或无法在那里创建文件夹。")
                        .arg(at)
                  : QStringLiteral("The place of the results library%1 is a folder, or its "
                                   "folder cannot be made.")
                        .arg(at);
    case LibraryFault::SymlinkLoop:
        return cn ? QStringLiteral("测试结果库的位置%1是一个指向自身的符号链接。请删除该链接。")
                        .arg(at)
                  : QStringLiteral("The place of the results library%1 is a symbolic link that "
                                   "leads to itself. Remove the link.")
                        .arg(at);
    case LibraryFault::CannotOpen:
        return cn ? QStringLiteral("测试结果库%1无法打开。").arg(at)
                  : QStringLiteral("The results library%1 cannot be opened.").arg(at);
    case LibraryFault::Io:
        break;
    }
    // SQLite's own words after the operation.
    const QString detail = outcome.Detail();
    const qsizetype colon = detail.lastIndexOf(QStringLiteral(": "));
    const QString words = colon >= 0 ? detail.mid(colon + 2) : detail;
    return cn ? QStringLiteral("读写测试结果库%1失败：%2").arg(at, words)
              : QStringLiteral("Reading or writing the results library%1 failed: %2.")
                    .arg(at, words);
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
