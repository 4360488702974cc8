#include "common/ConfigLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QStringList ConfigFileCandidates(const QString& userConfigDir, const QString& programDir) {
    QStringList paths;
    if (!userConfigDir.isEmpty())
        paths.append(QDir(userConfigDir).filePath(QStringLiteral("pm3200/config.ini")));
    if (!programDir.isEmpty()) {
        paths.append(QDir(programDir).filePath(QStringLiteral("config.ini")));
        paths.append(QDir::cleanPath(programDir + QStringLiteral("/../lib/pm3200/config.ini")));
    }
    return paths;
}

QString FindConfigFile(const QString& userConfigDir, const QString& programDir) {
    for (const QString& path : ConfigFileCandidates(userConfigDir, programDir)) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return programDir.isEmpty() ? QString()
                                : QDir(programDir).filePath(QStringLiteral("config.ini"));
}

QString UserConfigDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}
