#pragma once
// A folder seen through a FUSE file system (bindfs from apt) with the options
// a test names, as some users' homes are: with "direct_io" no file of it can
// be mapped into memory, so SQLite's write-ahead log cannot work there.
#include <filesystem>
#include <string>

#include "support/test_app.h"

namespace vorn::testing {

class BindfsMount {
 public:
  // Mounts `source` on a fresh folder. When bindfs or FUSE is missing,
  // `mounted()` is false and `why_not()` says why (the caller skips).
  BindfsMount(const std::filesystem::path& source, const std::string& options);
  // Unmounts (lazily, so that a file left open cannot keep the mount).
  ~BindfsMount();
  BindfsMount(const BindfsMount&) = delete;
  BindfsMount& operator=(const BindfsMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  // The mounted folder: `source` as FUSE shows it.
  const std::filesystem::path& path() const { return point_; }

 private:
  TempDir holder_;
  std::filesystem::path point_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace vorn::testing
