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

// What a folder to move holds. Website data (the page's local storage: a few
// kilobytes) is copied where it cannot be renamed; a cache (hundreds of
// megabytes) is not: WebKit fills the new one again.
enum class WebsiteFolder { Data, Cache };

enum class WebsiteMove {
  Nothing,  // no folder at the old place, or the new one there already (it stays)
  Moved,    // renamed, or copied across file systems and then removed
  Linked,   // the old place was a link: the new place links to the same folder
  Dropped,  // a cache on another file system: removed, not copied
};

// Moves the folder `old_dir` to `new_dir` while `new_dir` does not exist yet
// (its parent is made when missing: util/private_dirs.h).
// - A link at `old_dir` is never moved itself (a relative one would point
//   nowhere from the new place): `new_dir` becomes a link to the folder it
//   resolves to, which stays where the user put it, and the old link goes.
// - Across file systems website data is copied under the temporary name
//   ".NAME.moving-PID" beside `new_dir`, renamed to it and only then removed
//   from its old place; a cache is removed.
// First of all, whatever a killed move left beside `new_dir` (".NAME.moving-*")
// goes: the folder is the program's own and one copy of it runs there.
// On failure the text says what failed; `new_dir` is absent then and `old_dir`
// holds what it held, unless only its removal after the copy failed (the copy
// is in place then).
Result<WebsiteMove> move_website_data(const std::filesystem::path& old_dir,
                                      const std::filesystem::path& new_dir, WebsiteFolder kind);

}  // namespace vorn::app
