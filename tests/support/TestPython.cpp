/*
 * Finds a usable interpreter by running each executable python3 on the PATH with a trial import,
 * and keeps the outcome, even an empty one, for the process's lifetime.
 */
#include "TestPython.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace testsupport {

QString PythonWithOpenpyxl() {
    static const QString found = [] {
        const QStringList dirs =
            QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString& dir : dirs) {
            const QString candidate = QDir(dir).filePath(QStringLiteral("python3"));
            if (!QFileInfo(candidate).isExecutable())
                continue;
            QProcess p;
            p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
            // A program that fails to start, takes over 60 seconds or crashes is passed over like
            // one whose import fails.
            if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
                p.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

} // namespace testsupport
