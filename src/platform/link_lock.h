#pragma once
// The lock of a data folder whose file system refuses flock (NFS without a
// lock daemon, several FUSE file systems): a symbolic link whose target names
// the copy that holds it. Making a link with symlink(2) is atomic on those
// file systems too, the form long used by programs whose profiles live on NFS.
//
// Contract:
// - The target is "HOST:BOOT:PID:START": the host name, the kernel's boot id
//   (/proc/sys/kernel/random/boot_id), the process id and that process's start
//   time (proc_stat.h). It is read from the right (a host name may hold ':').
// - take():
//   - symlink(2) makes the link: held. A link that names this very copy is
//     held too: an NFS client that sent its request again after a lost answer
//     is told EEXIST for its own link.
//   - A link naming a copy on this host and boot whose process lives with that
//     start time: `held_by` it, nothing changed.
//   - A link naming another host: `held_by` it, nothing changed. Whether that
//     machine still runs the program cannot be known here; its user is told
//     what to remove when it does not.
//   - A link naming a copy of this host that has gone (no such process, its id
//     reused by a process of another start time, another boot): stale, and
//     replaced so that no two starts both hold it. Only this host's starts
//     judge this host's copies gone, so only they replace such a link, and they
//     take turns: a start binds an abstract unix socket named after the link's
//     folder (device and inode) and user, which the kernel frees with its
//     process; another start waits up to kTurnWait for it. In its turn a start
//     reads the link again, and only where it still names the same gone copy
//     removes it and makes its own with symlink(2); a start that finds it
//     changed, or whose symlink then meets a link made meanwhile (by a start on
//     another host, which makes one only where none is), begins again. A link
//     naming a live copy is never removed or replaced. (Starts in two network
//     namespaces of one host do not share the socket names: such starts are
//     not told apart from two hosts.)
//   - A path there that is no link, or names no copy in the form above: an
//     error that names it (nothing the program made).
//   - symlink(2) refused (a file system without links) or another failure: the
//     system's text.
// - A held lock removes the link when it is released or destroyed, only where
//   it still names this copy. A copy that ends otherwise (kill -9, a crash, a
//   machine gone) leaves it, for this host to find stale.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vorn::platform {

struct CopyName {
  std::string host;
  std::string boot_id;
  std::uint32_t pid = 0;
  std::uint64_t start_time = 0;
  bool operator==(const CopyName&) const = default;
};

std::string link_target(const CopyName& copy);
std::optional<CopyName> parse_link_target(std::string_view target);

// This process, as a link names it.
Result<CopyName> this_copy();

class LinkLock {
 public:
  struct Outcome;
  // The start time of a process of this host; nullopt when there is none.
  using StartTimeOf = std::function<std::optional<std::uint64_t>(std::uint32_t pid)>;

  // Long enough for another start's turn on a loaded machine (a read, a
  // remove and a link on the folder's file system).
  static constexpr std::chrono::milliseconds kTurnWait{3000};

  static Result<Outcome> take(const std::filesystem::path& link);
  static Result<Outcome> take(const std::filesystem::path& link, const CopyName& self,
                              const StartTimeOf& start_time_of);

  LinkLock() = default;
  ~LinkLock() { release(); }
  LinkLock(LinkLock&& other) noexcept;
  LinkLock& operator=(LinkLock&& other) noexcept;
  LinkLock(const LinkLock&) = delete;
  LinkLock& operator=(const LinkLock&) = delete;

  bool held() const { return !link_.empty(); }
  // Removes the link where it still names this copy; then holds nothing.
  void release();

 private:
  LinkLock(std::filesystem::path link, std::string target)
      : link_(std::move(link)), target_(std::move(target)) {}
  std::filesystem::path link_;
  std::string target_;
};

struct LinkLock::Outcome {
  std::optional<CopyName> held_by;  // another copy holds it
  LinkLock lock;                    // held when held_by is empty
};

}  // namespace vorn::platform
