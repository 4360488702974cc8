#pragma once
// Running a program of the build as another user (tests that run as root and check what an
// unprivileged user sees): the build directory may sit where that user cannot go (a clone
// under /root, or in a mktemp -d folder), so the program is copied to a directory the user can
// reach first.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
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

// A program of the build, run as user nobody by a test that runs as root.
class ProgramAsNobody {
public:
    explicit ProgramAsNobody(const QString& program);
    // Why the test cannot run the program (not root, no user nobody, no copy the user may run);
    // empty when it can.
    const std::string& SkipReason() const { return m_skip; }
    uid_t Uid() const { return m_uid; }
    gid_t Gid() const { return m_gid; }
    // Sets the process to start the copy as the user (without supplementary groups).
    void Prepare(QProcess& process) const;

private:
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::unique_ptr<ProgramCopy> m_copy;
    std::string m_skip;
};

} // namespace testsupport
