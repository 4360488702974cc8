#include "OtherUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace testsupport {

bool UserCanReach(const QString& dir, uid_t uid, gid_t gid) {
    QString path = QFileInfo(dir).canonicalFilePath();
    if (path.isEmpty())
        return false;
    // Every directory from the root down needs the search (x) bit for this user.
    while (true) {
        struct stat st {};
        if (stat(QFile::encodeName(path).constData(), &st) != 0)
            return false;
        const mode_t bit = st.st_uid == uid ? S_IXUSR : st.st_gid == gid ? S_IXGRP : S_IXOTH;
        if (!(st.st_mode & bit))
            return false;
        if (path == QLatin1String("/"))
            return true;
        path = QFileInfo(path).path();
    }
}

ProgramCopy::ProgramCopy(const QString& program, uid_t uid, gid_t gid) {
    QStringList places{QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
                       QStringLiteral("/dev/shm")};
    places.removeDuplicates();
    for (const QString& place : places) {
        if (!UserCanReach(place, uid, gid))
            continue;
        auto dir = std::make_unique<QTemporaryDir>(place + QStringLiteral("/pm3200-test-XXXXXX"));
        if (!dir->isValid())
            continue;
        const QString copy = dir->filePath(QFileInfo(program).fileName());
        // The directory is 0700 as made; the user must enter it and run the copy.
        if (!QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ReadOther |
                                                    QFile::ExeOther | QFile::ReadGroup |
                                                    QFile::ExeGroup) ||
            !QFile::copy(program, copy) ||
            !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                             QFile::ExeGroup)) {
            m_why = QStringLiteral("could not copy %1 to %2").arg(program, dir->path());
            continue;
        }
        m_dir = std::move(dir);
        m_path = copy;
        m_why.clear();
        return;
    }
    if (m_why.isEmpty())
        m_why = QStringLiteral("no temporary directory (%1) is reachable for uid %2")
                    .arg(places.join(QStringLiteral(", ")))
                    .arg(uid);
}

} // namespace testsupport
