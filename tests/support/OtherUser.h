#pragma once
// Running a program of the build as another user (tests that run as root and check what an
// unprivileged user sees): the build directory may sit where that user cannot go (a clone
// under /root, or in a mktemp -d folder), so the program is copied to a directory the user can
// reach first.
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>

namespace testsupport {

// Whether the user may walk into every directory of the absolute path `dir` (as the user's
// uid and gid, without supplementary groups).
bool UserCanReach(const QString& dir, uid_t uid, gid_t gid);

// A copy of a program for another user.
class ProgramCopy {
public:
    // Copies `program` into a new directory (mode 0755) below the first of the temporary
    // directory, /tmp, /var/tmp and /dev/shm that the user can reach.
    ProgramCopy(const QString& program, uid_t uid, gid_t gid);
    // The copy's path; empty when no reachable place was found or the copy failed.
    const QString& Path() const { return m_path; }
    // Why Path() is empty.
    const QString& Why() const { return m_why; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    QString m_why;
};

} // namespace testsupport
