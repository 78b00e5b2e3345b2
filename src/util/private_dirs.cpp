#include "util/private_dirs.h"

#include <fmt/format.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace vorn::util {
namespace {

namespace fs = std::filesystem;

// 0 when `dir` is made now or is a folder already (another process may have
// made it meanwhile); otherwise the errno.
int make_one(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0700) == 0) return 0;
  const int err = errno;
  if (err != EEXIST) return err;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

struct Stop {
  int err = 0;
  fs::path dir;  // the folder whose making failed
};

// The first folder that could not be made, with its errno (err 0: all made).
Stop make_with_parents(const fs::path& dir) {
  int err = make_one(dir);
  const auto parent = dir.parent_path();
  if (err == ENOENT && !parent.empty() && parent != dir) {
    if (Stop above = make_with_parents(parent); above.err != 0) return above;
    err = make_one(dir);
  }
  return {err, dir};
}

// The first part of `dir`'s path, from its root down, that exists and is no
// folder (links followed, as mkdir follows them).
std::optional<std::pair<fs::path, bool>> first_non_folder(const fs::path& dir) {
  fs::path part;
  for (const auto& name : dir) {
    part /= name;
    struct stat st {};
    if (::stat(part.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISDIR(st.st_mode)) return std::pair{part, S_ISREG(st.st_mode)};
  }
  return std::nullopt;
}

std::string owner_name(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  return fmt::format("uid {}", uid);
}

DirFailure describe(const fs::path& dir, const Stop& stop) {
  DirFailure failure;
  failure.dir = dir;
  failure.at = stop.dir;
  failure.err = stop.err;
  if (stop.err == ENOTDIR) {
    if (auto found = first_non_folder(dir)) {
      failure.err = ENOTDIR;
      failure.at = found->first;
      failure.at_is_file = found->second;
    }
    return failure;
  }
  // Making a folder in its parent failed: the parent is what refuses.
  const fs::path parent = stop.dir.parent_path();
  if (parent.empty()) return failure;
  failure.at = parent;
  struct stat st {};
  if (::stat(parent.c_str(), &st) == 0) {
    failure.owner = owner_name(st.st_uid);
    failure.mode = st.st_mode & 07777;
  }
  return failure;
}

}  // namespace

std::expected<void, DirFailure> make_private_dirs(const fs::path& dir) {
  if (const Stop stop = make_with_parents(dir); stop.err != 0)
    return std::unexpected(describe(dir, stop));
  return {};
}

Result<void> create_private_dirs(const fs::path& dir) {
  auto made = make_private_dirs(dir);
  if (!made)
    return std::unexpected("cannot make " + dir.string() + ": " + dir_failure_cause(made.error()));
  return {};
}

std::string dir_failure_cause(const DirFailure& failure) {
  if (failure.err == ENOTDIR)
    return failure.at.string() +
           (failure.at_is_file ? " is a file, not a folder" : " is not a folder");
  std::string text =
      "cannot make a folder in " + failure.at.string() + ": " + os_error_text(failure.err);
  // Where permissions refuse, who may write there.
  if ((failure.err == EACCES || failure.err == EPERM) && failure.mode)
    text += fmt::format(" (owner {}, mode {:04o})", failure.owner, *failure.mode);
  return text;
}

}  // namespace vorn::util
