#pragma once
// The one maker of the program's folders: the data and cache folders and every
// folder under them (logs/, webkit/, the image cache, the caches of the modes),
// the tray icon's runtime folder, the parents of a file write_atomic writes.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace vorn::util {

// Why a folder could not be made, named by the part of its path that stops it.
struct DirFailure {
  std::filesystem::path dir;  // the folder asked for
  std::filesystem::path at;   // the part of its path that stops it
  // ENOTDIR: `at` exists and is no folder (`at_is_file`: a regular file).
  // Otherwise the errno of making a folder in `at` (EACCES, EROFS, ENOSPC,
  // ...), with `at`'s owner and mode where it can be read.
  int err = 0;
  bool at_is_file = false;
  std::string owner;  // a user name, or "uid N"
  std::optional<mode_t> mode;
};

// Makes `dir` and every missing folder above it with mode 0700, as the XDG
// base-directory rules ask of a program that creates its folders: settings,
// the instance lock and the caches stay the user's own, also where the home is
// open to other accounts and the umask is 022. Folders that exist (a link to
// one included) keep their modes.
std::expected<void, DirFailure> make_private_dirs(const std::filesystem::path& dir);

// As make_private_dirs, with the one text "cannot make DIR: CAUSE" on failure
// (dir_failure_cause).
Result<void> create_private_dirs(const std::filesystem::path& dir);

// "P is a file, not a folder", "P is not a folder", or "cannot make a folder
// in P: <system text>" (with " (owner NAME, mode 0755)" where permissions
// refuse).
std::string dir_failure_cause(const DirFailure& failure);

}  // namespace vorn::util
