#pragma once
// An SQLite VFS in front of the system's default one that counts every sync of a file to the
// disk (xSync), so that a test sees when a commit was made durable. While installed it is the
// default VFS: connections opened meanwhile use it.
//
// Thread ownership: counters are atomic; install and remove on one thread, with no connection
// of it open.
#include <atomic>
#include <string>

namespace testsupport {

class SyncCountingVfs {
public:
    SyncCountingVfs();  // installs it as the default
    ~SyncCountingVfs(); // the system's default again
    SyncCountingVfs(const SyncCountingVfs&) = delete;
    SyncCountingVfs& operator=(const SyncCountingVfs&) = delete;

    // Syncs of any file, and of write-ahead logs ("-wal" files) alone.
    static int Syncs();
    static int WalSyncs();
};

} // namespace testsupport
