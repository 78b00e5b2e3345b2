#pragma once
// Faults of fsync(2) for the tests of whole-file writes, as file systems give
// them: a folder sync refused (VirtualBox shared folders and several FUSE file
// systems answer EINVAL) or failing (EIO), and a writer killed right after its
// file reached the disk. The test program defines fsync itself (sync_fault.cpp),
// so every call in the process, the program's code included, passes through it;
// without a fault set it is the system's fsync.
//
// Thread rule: set a fault before the writes it is for start; it holds for every
// thread of the process while it lives.
#include <atomic>

namespace vorn::testing {

// While alive, fsync of a folder fails with `err` and does nothing.
class FolderSyncFault {
 public:
  explicit FolderSyncFault(int err);
  ~FolderSyncFault();
  FolderSyncFault(const FolderSyncFault&) = delete;
  FolderSyncFault& operator=(const FolderSyncFault&) = delete;
  // The folder syncs refused so far.
  int refused() const;
};

// For a child process about to write: its next fsync of a regular file syncs
// and then kills the process (SIGKILL), before the writer's next step.
void kill_after_next_file_sync();

}  // namespace vorn::testing
