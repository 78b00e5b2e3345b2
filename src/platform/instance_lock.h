#pragma once
// The lock that lets one program at a time run on a data folder.
//
// Contract:
// - take() opens the file "instance.lock" in the folder (creating the folder
//   with mode 0700 and the file when they are missing, see folders.h) and
//   takes an exclusive flock on it without waiting. The file's bytes are
//   never read or written: only the lock on it counts.
// - The file is opened for reading and writing: on NFS an flock is a lock on
//   the server that needs a descriptor open for writing. Only where the file
//   exists but cannot be opened for writing (EACCES, EPERM, EROFS: a file or
//   folder the user may not write, a read-only mount) is it opened
//   read-only, to see whether another copy holds the lock; the error is the
//   first open's when that fails too.
// - Taken: the returned InstanceLock holds the descriptor, and with it the
//   lock, until it is destroyed or the process ends in any way. The kernel
//   drops the lock with the last descriptor of the open file, so a copy that
//   died (kill -9 included) leaves no stale lock behind.
// - The descriptor is opened close-on-exec: a program this process starts
//   (a folder opener, the web processes) never holds the lock after it ends.
// - Another open file of the lock holds it (another process, or another
//   InstanceLock of this one): `held_elsewhere` and no descriptor.
// - The file system refuses flock itself (EBADF, ENOLCK, EOPNOTSUPP, EINVAL:
//   NFS without a lock daemon or on a read-only descriptor, several FUSE and
//   shared-folder file systems): `unlockable` holds the system's text, and the
//   link "instance.link" beside the file is the lock in its place
//   (link_lock.h): held, or `held_elsewhere` with `held_by` the copy it names.
//   Where the link cannot be taken either (a file system without links),
//   `link_refused` holds why and no lock is held: nothing is known of other
//   copies, the caller decides.
// - The folder or the file cannot be made or opened, or flock fails in
//   another way: the system's text.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/link_lock.h"
#include "util/fd.h"
#include "util/result.h"

namespace vorn::platform {

inline constexpr const char* kInstanceLockName = "instance.lock";
inline constexpr const char* kInstanceLinkName = "instance.link";

class InstanceLock {
 public:
  struct Outcome;
  static Result<Outcome> take(const std::filesystem::path& data_dir);

  InstanceLock() = default;

  bool held() const { return fd_.get() >= 0 || link_.held(); }
  // Gives the lock up now (the link removed): for a process that ends
  // without running destructors.
  void release() {
    fd_ = util::Fd(-1);
    link_.release();
  }

 private:
  explicit InstanceLock(util::Fd fd) : fd_(std::move(fd)) {}
  explicit InstanceLock(LinkLock link) : link_(std::move(link)) {}
  util::Fd fd_{-1};
  LinkLock link_;
};

struct InstanceLock::Outcome {
  bool held_elsewhere = false;
  std::optional<CopyName> held_by;  // where flock is refused: the copy the link names
  std::string unlockable;           // the system's text where the file system refuses flock
  std::string link_refused;         // why the link could not be taken either
  InstanceLock lock;                // held unless held_elsewhere or link_refused
};

}  // namespace vorn::platform
