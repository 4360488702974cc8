#include "teamsync/SyncTexts.h"

#include <QLocale>

namespace teamsync {

SyncTexts LoadSyncTexts(UiLanguage language) {
    SyncTexts t;
    if (IsChinese(language)) {
        t.title = QStringLiteral("团队服务器");
        t.host = QStringLiteral("主机：");
        t.port = QStringLiteral("端口：");
        t.database = QStringLiteral("数据库：");
        t.login = QStringLiteral("登录名：");
        t.password = QStringLiteral("密码：");
        t.passwordHint = QStringLiteral("保存在桌面的密钥库中；留空则不变");
        t.tls = QStringLiteral("TLS（验证服务器证书和主机名）");
        t.caFile = QStringLiteral("CA 证书文件：");
        t.browse = QStringLiteral("浏览...");
        t.tlsLocalOnly = QStringLiteral("只有本机上的服务器才能关闭 TLS。");
        t.notSet = QStringLiteral("未设置团队服务器。请在“设置”菜单中选择“团队服务器...”。");
        t.demoNoSync = QStringLiteral("演示模式的记录只保存在内存中，不与团队服务器同步。");
        return t;
    }
    t.title = QStringLiteral("Team server");
    t.host = QStringLiteral("Host:");
    t.port = QStringLiteral("Port:");
    t.database = QStringLiteral("Database:");
    t.login = QStringLiteral("Login:");
    t.password = QStringLiteral("Password:");
    t.passwordHint = QStringLiteral("kept in the desktop's secret store; empty: unchanged");
    t.tls = QStringLiteral("TLS (check the server's certificate and host name)");
    t.caFile = QStringLiteral("CA file:");
    t.browse = QStringLiteral("Browse...");
    t.tlsLocalOnly = QStringLiteral("TLS can be turned off only for a server on this machine.");
    t.notSet = QStringLiteral("No team server is set. Choose Set -> Team server... first.");
    t.demoNoSync = QStringLiteral(
        "The demo keeps its records in memory only; it does not sync with the team server.");
    return t;
}

QString SyncingText(UiLanguage language) {
    return IsChinese(language) ? QStringLiteral("团队服务器：正在同步...")
                               : QStringLiteral("Team server: syncing...");
}

QString SyncStatusText(UiLanguage language, const SyncOutcome& outcome, const SyncReport& report,
                       const QDateTime& when) {
    const bool cn = IsChinese(language);
    const QString at = QLocale::system().toString(when.toLocalTime().time(), QLocale::ShortFormat);
    if (outcome) {
        return cn ? QStringLiteral("团队服务器：%1 已同步（发送 %2，接收 %3）")
                        .arg(at)
                        .arg(report.pushed)
                        .arg(report.pulled)
                  : QStringLiteral("Team server: synced at %1 (%2 sent, %3 received)")
                        .arg(at)
                        .arg(report.pushed)
                        .arg(report.pulled);
    }
    switch (outcome.Kind()) {
    case SyncFailure::Unreachable:
        return cn ? QStringLiteral("团队服务器：%1 无法连接，稍后重试").arg(at)
                  : QStringLiteral("Team server: not reachable at %1, trying again later").arg(at);
    case SyncFailure::Tls:
        return cn ? QStringLiteral("团队服务器：证书或主机名验证失败（%1）").arg(outcome.Detail())
                  : QStringLiteral("Team server: the certificate or host name did not check out "
                                   "(%1)")
                        .arg(outcome.Detail());
    case SyncFailure::Refused:
        return cn ? QStringLiteral("团队服务器：拒绝（%1）").arg(outcome.Detail())
                  : QStringLiteral("Team server: refused (%1)").arg(outcome.Detail());
    default:
        return (cn ? QStringLiteral("团队服务器：%1") : QStringLiteral("Team server: %1"))
            .arg(outcome.Detail());
    }
}

} // namespace teamsync
