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
// - Taken on a network file system (network_file_system.h: NFS, SMB/CIFS,
//   sshfs), where a flock may hold on this machine or this mount only: the
//   link "instance.link" beside the file is taken too (link_lock.h), always;
//   `network` names the file system. The link held by another copy:
//   `held_elsewhere` with `held_by` that copy, and the flock is given up.
// - The file system refuses flock itself (EBADF, ENOLCK, EOPNOTSUPP, EINVAL:
//   NFS without a lock daemon or on a read-only descriptor, several FUSE and
//   shared-folder file systems): `unlockable` holds the system's text, and the
//   link is the lock in its place: held, or `held_elsewhere` with `held_by`
//   the copy it names.
// - Where the link is needed and symlink(2) refuses links in that folder,
//   `link_refused` holds the system's text: beside a flock that was taken the
//   flock alone is held; without one no lock is held, nothing is known of
//   other copies, and the caller decides.
// - `judged_by_host_name`: a link was judged without a machine id of this
//   system's own, by host name and boot id (link_lock.h).
// - The folder or the file cannot be made or opened, flock fails in another
//   way, or the link fails in any way but symlink(2)'s refusal (something not
//   the program's at its place, the turn, this copy's ids): an error that says
//   what failed.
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
  InstanceLock(util::Fd fd, LinkLock link) : fd_(std::move(fd)), link_(std::move(link)) {}
  util::Fd fd_{-1};
  LinkLock link_;
};

struct InstanceLock::Outcome {
  bool held_elsewhere = false;
  std::optional<CopyName> held_by;     // where the link decides: the copy it names
  std::string unlockable;              // the system's text where the file system refuses flock
  std::optional<std::string> network;  // the network file system where the link is taken too
  std::string link_refused;            // symlink(2)'s refusal where the link was needed
  bool judged_by_host_name = false;    // a link judged without a machine id of this system
  InstanceLock lock;                   // held unless held_elsewhere, or the link refused
                                       // where flock is refused
};

}  // namespace vorn::platform
