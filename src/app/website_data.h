#pragma once
// The folders of the web view's website data: WebKit's local storage (where
// the page keeps the chosen language), its databases and its caches live in
// folders of the program's own data and cache folders, so that deleting those
// removes everything. WebKit's default, which earlier versions used, is a
// folder named after the program under XDG_DATA_HOME and XDG_CACHE_HOME; what
// stands there moves into the new folder once.
#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace vorn::app {

inline constexpr std::string_view kWebsiteDataFolderName = "webkit";
// The name earlier versions went by, which WebKit gave their folders. Fixed:
// the running binary's name is whatever its launcher passed as argv[0] ("..",
// "/", a path), and no folder is ever found by it.
inline constexpr std::string_view kFormerFolderName = "vorn";

// <data dir>/webkit and <cache dir>/webkit.
std::filesystem::path website_data_dir(const std::filesystem::path& data_dir);
std::filesystem::path website_cache_dir(const std::filesystem::path& cache_dir);

// What a folder to move holds. Website data (the page's local storage: a few
// kilobytes) is copied where it cannot be renamed; a cache (hundreds of
// megabytes) is not: WebKit fills the new one again.
enum class WebsiteFolder { Data, Cache };

// Whether `dir` is a folder as WebKit lays out the kind's folder: a folder (a
// link to one is followed) that holds something, and nothing but the folders
// and files WebKit makes there, each a folder or a regular file, never a link.
bool has_webkit_layout(const std::filesystem::path& dir, WebsiteFolder kind);

enum class WebsiteMove {
  Nothing,  // no folder at the old place, or the new one there already (it stays)
  Moved,    // renamed, or copied across file systems and then removed
  Linked,   // the old place was a link: the new place links to the same folder
  Dropped,  // a cache on another file system: removed, not copied
  Foreign,  // something at the old place that is not WebKit's folder: left as it is
};

// Moves the folder an earlier version left, `user_dir`/kFormerFolderName (the
// user's data or cache folder, as WebKit chose it), to `new_dir` while
// `new_dir` does not exist yet (its parent is made when missing:
// util/private_dirs.h). Only a folder with WebKit's layout (has_webkit_layout)
// is moved or removed, and only one that neither holds nor lies inside the new
// folder's parent; anything else there stays as it is (Foreign).
// - A link at the old place is never moved itself (a relative one would point
//   nowhere from the new place): `new_dir` becomes a link to the folder it
//   resolves to, which stays where the user put it, and the old link goes.
// - Across file systems website data is copied under the temporary name
//   ".NAME.moving-PID" beside `new_dir`, renamed to it and only then removed
//   from its old place; a cache is removed. A removal takes the folder's own
//   entries, never what a link inside leads to.
// First of all, whatever a killed move left beside `new_dir` (".NAME.moving-*")
// goes: the folder is the program's own and one copy of it runs there.
// On failure the text says what failed; `new_dir` is absent then and the old
// folder holds what it held, unless only its removal after the copy failed
// (the copy is in place then).
Result<WebsiteMove> move_former_website_data(const std::filesystem::path& user_dir,
                                             const std::filesystem::path& new_dir,
                                             WebsiteFolder kind);

}  // namespace vorn::app
