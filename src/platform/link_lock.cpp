#include "platform/link_lock.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "platform/proc_stat.h"
#include "util/fd.h"
#include "util/files.h"
#include "util/whole_number.h"

namespace vorn::platform {
namespace {

// Each round either holds the link, finds it held, or saw it change under it:
// a start begins again only after another start changed the link.
constexpr int kRounds = 8;
constexpr auto kTurnStep = std::chrono::milliseconds(20);

constexpr std::string_view kMachineKey = "machine=";
constexpr std::string_view kNamespaceKey = "pidns=";

// symlink(2)'s answers where the file system makes no symbolic links (FAT,
// SMB without unix extensions, FUSE file systems without the call), as
// against a folder that cannot be written or a link already there.
bool refuses_links(int err) {
  return err == EPERM || err == EOPNOTSUPP || err == ENOSYS;
}

// A machine id as systemd and D-Bus write it: 32 lowercase hex digits.
bool is_machine_id(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// This system's machine id; empty where neither file holds one (an image that
// ships /etc/machine-id empty and has no D-Bus one).
std::string machine_id() {
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    if (auto id = util::read_file(file); id && is_machine_id(trimmed(*id))) return trimmed(*id);
  return {};
}

// The link's target; ENOENT when it has gone meanwhile, EINVAL when the path is
// no link.
Result<std::string> read_target(const std::filesystem::path& link, int& err) {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (n < 0) {
    err = errno;
    return std::unexpected(util::os_error_text(err));
  }
  err = 0;
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

// A folder that only this user may enter: owned by it, no rights for others.
bool is_private_folder(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// `dir` opened as a folder (no link followed) when it is a private one; an
// invalid descriptor when it is missing or not private.
util::Fd open_private_folder(const std::filesystem::path& dir) {
  util::Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !is_private_folder(st)) return util::Fd(-1);
  return fd;
}

// The folder of this user's turns (see TurnFolders).
Result<util::Fd> turn_folder(const TurnFolders& turns) {
  if (!turns.runtime.empty())
    if (auto fd = open_private_folder(turns.runtime); fd.get() >= 0) return fd;
  const auto own = turns.shared / fmt::format("vorn-{}", ::geteuid());
  if (::mkdir(own.c_str(), 0700) == 0) {
    // A strict umask took rights the folder needs.
    if (::chmod(own.c_str(), 0700) != 0) return std::unexpected(util::os_error_text(errno));
  } else if (errno != EEXIST) {
    return std::unexpected(
        fmt::format("cannot make {}: {}", own.string(), util::os_error_text(errno)));
  }
  auto fd = open_private_folder(own);
  if (fd.get() < 0)
    return std::unexpected(fmt::format(
        "{} is not a folder of this user's own that no other account may enter, so the lock "
        "cannot be taken in turn there (remove it, or set XDG_RUNTIME_DIR)",
        own.string()));
  return fd;
}

// The turn of this user's starts to replace a stale link of `link`'s folder: an
// flock held while the descriptor is open. An invalid descriptor when another
// start kept the turn for kTurnWait.
Result<util::Fd> take_turn(const std::filesystem::path& link, const TurnFolders& turns) {
  struct stat folder {};
  if (::stat(link.parent_path().c_str(), &folder) != 0)
    return std::unexpected(util::os_error_text(errno));
  VORN_TRY(dir, turn_folder(turns));
  const std::string name = fmt::format("vorn.link-turn.{:x}.{}", folder.st_dev, folder.st_ino);
  util::Fd file(::openat(dir.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.get() < 0)
    return std::unexpected(
        fmt::format("cannot open the lock's turn {}: {}", name, util::os_error_text(errno)));
  const auto end = std::chrono::steady_clock::now() + LinkLock::kTurnWait;
  for (;;) {
    if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) return file;
    if (errno != EWOULDBLOCK && errno != EINTR)
      return std::unexpected(
          fmt::format("cannot take the lock's turn {}: {}", name, util::os_error_text(errno)));
    if (std::chrono::steady_clock::now() >= end) return util::Fd(-1);
    std::this_thread::sleep_for(kTurnStep);
  }
}

bool names_live_copy(const CopyName& owner, const CopyName& self,
                     const LinkLock::StartTimeOf& start_time_of) {
  switch (place_of(owner, self)) {
    case Place::this_namespace:
      return start_time_of(owner.pid) == owner.start_time;
    case Place::other_boot:
      return false;
    case Place::other_namespace:
    case Place::other_machine:
      return true;  // not this start's to judge
  }
  return true;
}

std::string not_ours_text(const std::filesystem::path& link) {
  return fmt::format(
      "{} is in the way of the lock: it is no lock link of VORN (remove it when no copy of VORN "
      "uses this data folder)",
      link.string());
}

// Takes `key` and the text after it off the end of `target` (":KEY VALUE").
std::optional<std::string_view> take_field(std::string_view& target, std::string_view key) {
  const auto colon = target.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto field = target.substr(colon + 1);
  if (!field.starts_with(key)) return std::nullopt;
  target = target.substr(0, colon);
  return field.substr(key.size());
}

}  // namespace

std::string link_target(const CopyName& copy) {
  return fmt::format("{}:{}:{}:{}:{}{}:{}{}", copy.host, copy.boot_id, copy.pid, copy.start_time,
                     kMachineKey, copy.machine_id, kNamespaceKey, copy.pid_namespace);
}

std::optional<CopyName> parse_link_target(std::string_view target) {
  std::string machine;
  std::uint64_t pid_namespace = 0;
  // The older form ends with the start time, a number: never "pidns=".
  if (auto ns = take_field(target, kNamespaceKey)) {
    const auto inode = util::parse_whole<std::uint64_t>(*ns);
    const auto id = take_field(target, kMachineKey);
    if (!inode || !id || (!id->empty() && !is_machine_id(*id))) return std::nullopt;
    pid_namespace = *inode;
    machine = std::string(*id);
  }
  std::string_view parts[3];
  for (int i = 2; i >= 0; --i) {
    const auto colon = target.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    parts[i] = target.substr(colon + 1);
    target = target.substr(0, colon);
  }
  const auto pid = util::parse_whole<std::uint32_t>(parts[1]);
  const auto start_time = util::parse_whole<std::uint64_t>(parts[2]);
  if (target.empty() || parts[0].empty() || !pid || !start_time) return std::nullopt;
  return CopyName{std::string(target), std::string(parts[0]), *pid,
                  *start_time,         std::move(machine),    pid_namespace};
}

Place place_of(const CopyName& owner, const CopyName& self) {
  const bool by_id = !owner.machine_id.empty() && !self.machine_id.empty();
  if (by_id ? owner.machine_id != self.machine_id : owner.host != self.host)
    return Place::other_machine;
  if (owner.boot_id != self.boot_id) return Place::other_boot;
  // An older link does not name its namespace: judged as it always was.
  if (owner.pid_namespace != 0 && owner.pid_namespace != self.pid_namespace)
    return Place::other_namespace;
  return Place::this_namespace;
}

TurnFolders turn_folders() {
  TurnFolders turns;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
    turns.runtime = runtime;
  else
    turns.runtime = fmt::format("/run/user/{}", ::geteuid());
  return turns;
}

Result<CopyName> this_copy() {
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) != 0)
    return std::unexpected("the host name: " + util::os_error_text(errno));
  auto boot = util::read_file("/proc/sys/kernel/random/boot_id");
  if (!boot) return std::unexpected("the boot id: " + boot.error());
  CopyName copy{
      host, trimmed(std::move(*boot)), static_cast<std::uint32_t>(::getpid()), 0, machine_id(), 0};
  if (copy.boot_id.empty()) return std::unexpected(std::string("the boot id is empty"));
  const auto stat = read_proc_stat(copy.pid);
  if (!stat) return std::unexpected(std::string("the start time of this process is unknown"));
  copy.start_time = stat->start_time;
  struct stat ns {};
  if (::stat("/proc/self/ns/pid", &ns) == 0) copy.pid_namespace = ns.st_ino;
  return copy;
}

Result<LinkLock::Outcome> LinkLock::take(const std::filesystem::path& link) {
  auto self = this_copy();
  if (!self)
    return std::unexpected("this copy's name for the lock " + link.string() + ": " + self.error());
  return take(
      link, *self,
      [](std::uint32_t pid) -> std::optional<std::uint64_t> {
        if (auto stat = read_proc_stat(pid)) return stat->start_time;
        return std::nullopt;
      },
      turn_folders());
}

Result<LinkLock::Outcome> LinkLock::take(const std::filesystem::path& link, const CopyName& self,
                                         const StartTimeOf& start_time_of,
                                         const TurnFolders& turns) {
  const std::string mine = link_target(self);
  const bool by_host_name = self.machine_id.empty();
  const auto made = [&] { return Outcome{{}, {}, by_host_name, LinkLock(link, mine)}; };
  const auto refused = [&](int err) -> Result<Outcome> {
    if (refuses_links(err)) return Outcome{{}, util::os_error_text(err), by_host_name, {}};
    return std::unexpected(
        fmt::format("cannot make the lock {}: {}", link.string(), util::os_error_text(err)));
  };
  // The stale link was gone when this start removed it, yet a link still stood
  // in the way: this machine's view of the folder lags (a network file system's
  // cache of names, sshfs's for up to 20 s).
  bool lagging = false;
  for (int round = 0; round < kRounds; ++round) {
    if (::symlink(mine.c_str(), link.c_str()) == 0) return made();
    if (errno != EEXIST) return refused(errno);
    int err = 0;
    auto found = read_target(link, err);
    if (err == ENOENT) continue;  // removed meanwhile: make it again
    if (err == EINVAL) return std::unexpected(not_ours_text(link));
    if (!found)
      return std::unexpected(
          fmt::format("cannot read the lock {}: {}", link.string(), found.error()));
    const auto owner = parse_link_target(*found);
    if (!owner) return std::unexpected(not_ours_text(link));
    if (*owner == self) return made();
    if (names_live_copy(*owner, self, start_time_of))
      return Outcome{*owner, {}, by_host_name, LinkLock()};

    // Stale: replaced in this user's turn, only while it still names that copy.
    VORN_TRY(turn, take_turn(link, turns));
    if (turn.get() < 0)
      return std::unexpected(
          fmt::format("another start on this computer kept the stale lock {} for over {} s",
                      link.string(), std::chrono::duration<double>(kTurnWait).count()));
    auto again = read_target(link, err);
    if (err == ENOENT) continue;
    if (!again || *again != *found) continue;  // changed: judge the new one
    bool was_gone = false;
    if (::unlink(link.c_str()) != 0) {
      if (errno != ENOENT)
        return std::unexpected(fmt::format("cannot remove the stale lock {}: {}", link.string(),
                                           util::os_error_text(errno)));
      was_gone = true;
    }
    if (::symlink(mine.c_str(), link.c_str()) == 0) return made();
    if (errno != EEXIST) return refused(errno);
    lagging = lagging || was_gone;
    // Made meanwhile where none was (another machine): judged in the next round.
  }
  if (lagging)
    return std::unexpected(fmt::format(
        "the lock {} names a copy that has ended, but this computer still sees it after removing "
        "it (the network file system's cache): start again in half a minute",
        link.string()));
  return std::unexpected(fmt::format("the lock {} kept changing", link.string()));
}

LinkLock::LinkLock(LinkLock&& other) noexcept
    : link_(std::exchange(other.link_, {})), target_(std::exchange(other.target_, {})) {}

LinkLock& LinkLock::operator=(LinkLock&& other) noexcept {
  if (this != &other) {
    release();
    link_ = std::exchange(other.link_, {});
    target_ = std::exchange(other.target_, {});
  }
  return *this;
}

void LinkLock::release() {
  if (link_.empty()) return;
  int err = 0;
  if (auto found = read_target(link_, err); found && *found == target_) ::unlink(link_.c_str());
  link_.clear();
  target_.clear();
}

}  // namespace vorn::platform
