#pragma once
// The folders of the web view's website data: WebKit's local storage (where
// the page keeps the chosen language), its databases and its caches live in
// folders of the program's own data and cache folders, so that deleting those
// removes everything. WebKit's default, which earlier versions used, is a
// folder named after the program's binary under XDG_DATA_HOME and
// XDG_CACHE_HOME; what stands there moves into the new folder once.
#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace vorn::app {

inline constexpr std::string_view kWebsiteDataFolderName = "webkit";

// <data dir>/webkit and <cache dir>/webkit.
std::filesystem::path website_data_dir(const std::filesystem::path& data_dir);
std::filesystem::path website_cache_dir(const std::filesystem::path& cache_dir);

// Moves the folder `old_dir` to `new_dir` while `new_dir` does not exist yet
// (its parent is made when missing, for the user alone: platform/folders.h): true when it moved,
// false when there was nothing to move (no folder at `old_dir`, or `new_dir` already there, which
// then stays as it is). Across file systems the folder is copied under a
// temporary name beside `new_dir`, renamed to it and only then removed from
// its old place. On failure the text says what failed; `new_dir` is absent
// then and `old_dir` holds what it held, unless only its removal after the
// copy failed (the copy is in place then).
Result<bool> move_website_data(const std::filesystem::path& old_dir,
                               const std::filesystem::path& new_dir);

}  // namespace vorn::app
