#include "platform/link_lock.h"

#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/proc_stat.h"
#include "util/fd.h"
#include "util/files.h"
#include "util/siphash.h"
#include "util/whole_number.h"

namespace vorn::platform {
namespace {

// Each round either holds the link, finds it held, or saw it change under it:
// a start begins again only after another start changed the link.
constexpr int kRounds = 8;
constexpr auto kTurnStep = std::chrono::milliseconds(20);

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

// This host's turn to replace a stale link of `link`'s folder: an abstract unix
// socket bound while it is open. An invalid descriptor when another start kept
// the turn for kTurnWait.
Result<util::Fd> host_turn(const std::filesystem::path& link) {
  struct stat folder {};
  if (::stat(link.parent_path().c_str(), &folder) != 0)
    return std::unexpected(util::os_error_text(errno));
  util::SipHasher13 hash;
  hash.write_u64_le(static_cast<std::uint64_t>(folder.st_dev));
  hash.write_u64_le(static_cast<std::uint64_t>(folder.st_ino));
  hash.write(link.filename().native());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = fmt::format("vorn.link-lock.{}.{:016x}", ::geteuid(), hash.finish());
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] = 0: abstract
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  const auto end = std::chrono::steady_clock::now() + LinkLock::kTurnWait;
  for (;;) {
    util::Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return std::unexpected(util::os_error_text(errno));
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0)
      return socket;
    if (errno != EADDRINUSE) return std::unexpected(util::os_error_text(errno));
    if (std::chrono::steady_clock::now() >= end) return util::Fd(-1);
    std::this_thread::sleep_for(kTurnStep);
  }
}

bool names_live_copy(const CopyName& owner, const CopyName& self,
                     const LinkLock::StartTimeOf& start_time_of) {
  if (owner.host != self.host) return true;  // not this host's to judge
  return owner.boot_id == self.boot_id && start_time_of(owner.pid) == owner.start_time;
}

std::string not_ours_text(const std::filesystem::path& link) {
  return fmt::format(
      "{} is in the way of the lock: it is no lock link of VORN (remove it when no copy of VORN "
      "uses this data folder)",
      link.string());
}

}  // namespace

std::string link_target(const CopyName& copy) {
  return fmt::format("{}:{}:{}:{}", copy.host, copy.boot_id, copy.pid, copy.start_time);
}

std::optional<CopyName> parse_link_target(std::string_view target) {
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
  return CopyName{std::string(target), std::string(parts[0]), *pid, *start_time};
}

Result<CopyName> this_copy() {
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) != 0)
    return std::unexpected("the host name: " + util::os_error_text(errno));
  auto boot = util::read_file("/proc/sys/kernel/random/boot_id");
  if (!boot) return std::unexpected("the boot id: " + boot.error());
  while (!boot->empty() && (boot->back() == '\n' || boot->back() == ' ')) boot->pop_back();
  CopyName copy{host, *boot, static_cast<std::uint32_t>(::getpid()), 0};
  const auto stat = read_proc_stat(copy.pid);
  if (!stat) return std::unexpected(std::string("the start time of this process is unknown"));
  copy.start_time = stat->start_time;
  return copy;
}

Result<LinkLock::Outcome> LinkLock::take(const std::filesystem::path& link) {
  VORN_TRY(self, this_copy());
  return take(link, self, [](std::uint32_t pid) -> std::optional<std::uint64_t> {
    if (auto stat = read_proc_stat(pid)) return stat->start_time;
    return std::nullopt;
  });
}

Result<LinkLock::Outcome> LinkLock::take(const std::filesystem::path& link, const CopyName& self,
                                         const StartTimeOf& start_time_of) {
  const std::string mine = link_target(self);
  for (int round = 0; round < kRounds; ++round) {
    if (::symlink(mine.c_str(), link.c_str()) == 0) return Outcome{{}, LinkLock(link, mine)};
    if (errno != EEXIST) return std::unexpected(util::os_error_text(errno));
    int err = 0;
    auto found = read_target(link, err);
    if (err == ENOENT) continue;  // removed meanwhile: make it again
    if (err == EINVAL) return std::unexpected(not_ours_text(link));
    if (!found) return std::unexpected(found.error());
    const auto owner = parse_link_target(*found);
    if (!owner) return std::unexpected(not_ours_text(link));
    if (*owner == self) return Outcome{{}, LinkLock(link, mine)};
    if (names_live_copy(*owner, self, start_time_of)) return Outcome{*owner, LinkLock()};

    // Stale: replaced in this host's turn, only while it still names that copy.
    VORN_TRY(turn, host_turn(link));
    if (turn.get() < 0)
      return std::unexpected(
          fmt::format("another start on this computer kept the stale lock {} for over {} s",
                      link.string(), std::chrono::duration<double>(kTurnWait).count()));
    auto again = read_target(link, err);
    if (err == ENOENT) continue;
    if (!again || *again != *found) continue;  // changed: judge the new one
    if (::unlink(link.c_str()) != 0 && errno != ENOENT)
      return std::unexpected(util::os_error_text(errno));
    if (::symlink(mine.c_str(), link.c_str()) == 0) return Outcome{{}, LinkLock(link, mine)};
    if (errno != EEXIST) return std::unexpected(util::os_error_text(errno));
    // Made meanwhile where none was (another host): judged in the next round.
  }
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
