#include "OtherUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

ProgramAsNobody::ProgramAsNobody(const QString& program) {
    if (getuid() != 0) {
        m_skip = "needs root to run the program as another user";
        return;
    }
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) {
        m_skip = "no user nobody";
        return;
    }
    m_uid = nobody->pw_uid;
    m_gid = nobody->pw_gid;
    // The build may sit where the user cannot go (a clone under /root): the user runs a copy.
    m_copy = std::make_unique<ProgramCopy>(program, m_uid, m_gid);
    if (m_copy->Path().isEmpty())
        m_skip = "the program cannot be put where user nobody may run it: " +
                 m_copy->Why().toStdString();
}

void ProgramAsNobody::Prepare(QProcess& process) const {
    process.setProgram(m_copy ? m_copy->Path() : QString());
    const uid_t uid = m_uid;
    const gid_t gid = m_gid;
    process.setChildProcessModifier([uid, gid] {
        // Between fork and exec: only plain system calls.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(99);
    });
}

} // namespace testsupport
