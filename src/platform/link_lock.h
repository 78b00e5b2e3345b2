#pragma once
// The lock of a data folder held by a symbolic link whose target names the
// copy that holds it: where the file system refuses flock (NFS without a lock
// daemon, several FUSE file systems), and on a network file system beside the
// flock (which may hold on one machine or one mount only). Making a link with
// symlink(2) is atomic on those file systems too, the form long used by
// programs whose profiles live on NFS.
//
// Contract:
// - The target is "HOST:BOOT:PID:START:machine=MACHINE:pidns=PIDNS": the host
//   name, the kernel's boot id (/proc/sys/kernel/random/boot_id), the process
//   id and that process's start time (proc_stat.h), the machine id
//   (/etc/machine-id, else D-Bus's /var/lib/dbus/machine-id; empty where the
//   system has neither) and the inode of the PID namespace (/proc/self/ns/pid;
//   0 where it cannot be read). It is read from the right (a host name may
//   hold ':'). A link of the older form "HOST:BOOT:PID:START" still reads, its
//   machine and namespace unknown.
// - Only a copy of this machine and this PID namespace can be judged gone:
//   nothing else's processes can be seen from here. The machine is the machine
//   id where both sides have one, the host name otherwise (an older link, a
//   system without a machine id: the host name may be shared, so such a start
//   is told by `judged_by_host_name`). place_of() says where a copy runs.
// - take():
//   - symlink(2) makes the link: held. A link that names this very copy is
//     held too: an NFS client that sent its request again after a lost answer
//     is told EEXIST for its own link.
//   - A link naming a copy of another machine, or of this machine's boot in
//     another PID namespace: `held_by` it, nothing changed. Whether that copy
//     still runs cannot be known here; its user is told what to remove when it
//     does not.
//   - A link naming a copy of this machine and namespace whose process lives
//     with that start time: `held_by` it, nothing changed.
//   - A link naming a copy of this machine that has gone (another boot; in
//     this namespace, no such process or its id reused by a process of another
//     start time): stale, and replaced so that no two starts both hold it. Such
//     starts take turns: an flock on a file named after the link's folder
//     (device and inode) in a folder of this user's alone (turn_folders());
//     another start waits up to kTurnWait for it. In its turn a start reads
//     the link again, and only where it still names the same gone copy removes
//     it and makes its own with symlink(2); a start that finds it changed, or
//     whose symlink then meets a link made meanwhile (by a start elsewhere,
//     which makes one only where none is), begins again. A link naming a live
//     copy is never removed or replaced.
//   - symlink(2) itself refused as a file system without links refuses it
//     (EPERM, EOPNOTSUPP, ENOSYS): `no_links` holds the system's text, nothing
//     is held.
//   - Every other failure is an error that says what failed: a path there that
//     is no link or names no copy (nothing the program made; named, with what
//     to do), the turn kept by another start past kTurnWait, a link that kept
//     changing (or that this machine still sees after removing it: a network
//     file system's cache of names), this copy's own ids that cannot be read,
//     the system's text.
// - A held lock removes the link when it is released or destroyed, only where
//   it still names this copy. A copy that ends otherwise (kill -9, a crash, a
//   machine gone) leaves it, for this machine and namespace to find stale.
#include <sys/types.h>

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
  std::string machine_id;           // empty: not known
  std::uint64_t pid_namespace = 0;  // 0: not known
  bool operator==(const CopyName&) const = default;
};

std::string link_target(const CopyName& copy);
std::optional<CopyName> parse_link_target(std::string_view target);

// This process, as a link names it.
Result<CopyName> this_copy();

// Where `owner` runs as seen from `self` (see the contract: by machine id where
// both have one, by host name otherwise).
enum class Place {
  this_namespace,   // this machine's boot, this PID namespace: its process can be seen
  other_namespace,  // this machine's boot, another PID namespace (a container, a sandbox)
  other_boot,       // this machine, an earlier boot: gone
  other_machine,
};
Place place_of(const CopyName& owner, const CopyName& self);

// The folders a start may take its turn in, first that will do: the user's
// runtime folder ($XDG_RUNTIME_DIR, else /run/user/UID) where it is a folder of
// the user's own that no other account may enter; else the folder "vorn-UID"
// under `shared` (/tmp), made 0700 where it is missing and refused where it is
// not the user's own or others may enter it.
struct TurnFolders {
  std::filesystem::path runtime;  // empty: none
  std::filesystem::path shared = "/tmp";
};
TurnFolders turn_folders();

class LinkLock {
 public:
  struct Outcome;
  // The start time of a process of this namespace; nullopt when there is none.
  using StartTimeOf = std::function<std::optional<std::uint64_t>(std::uint32_t pid)>;

  // Long enough for another start's turn on a loaded machine (a read, a
  // remove and a link on the folder's file system).
  static constexpr std::chrono::milliseconds kTurnWait{3000};

  static Result<Outcome> take(const std::filesystem::path& link);
  static Result<Outcome> take(const std::filesystem::path& link, const CopyName& self,
                              const StartTimeOf& start_time_of, const TurnFolders& turns);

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
  std::optional<CopyName> held_by;   // another copy holds it
  std::string no_links;              // symlink(2)'s refusal: the folder makes no links
  bool judged_by_host_name = false;  // this system has no machine id
  LinkLock lock;                     // held when held_by and no_links are empty
};

}  // namespace vorn::platform
