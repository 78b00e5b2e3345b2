#pragma once
// Where WebKit keeps the page's website data while the program runs. Its local
// storage (the chosen language, the player search's history) is SQLite in WAL
// mode, whose index is memory shared between processes: where the data folder
// cannot map such memory (FUSE mounted with direct_io, some network file
// systems), nothing WebKit writes there lasts. There WebKit works in a folder of
// the user's own on a file system that maps it, and the data folder keeps the
// lasting copy: the working folder is made from it at the start and it is made
// from the working folder at the quit. Where the data folder maps, WebKit works
// in it as ever.
//
// Thread rule: the UI thread, before the web context exists and after the main
// loop has ended; one copy of the program runs per data folder.
#include <filesystem>
#include <string>

#include "util/result.h"

namespace vorn::app {

// The machine's folder for files that outlive a reboot (unlike $XDG_RUNTIME_DIR
// and /tmp), where the working folder goes when the cache folder cannot map
// shared memory either.
inline constexpr const char* kLocalTempRoot = "/var/tmp";

struct WebsiteStorage {
  std::filesystem::path kept;     // <data dir>/webkit: what outlives the program
  std::filesystem::path working;  // where WebKit works: `kept` itself, or a local folder
  std::string why;                // with a local folder: why `kept` would not do
  bool local_copy() const { return working != kept; }
};

// `kept` itself where files there can be mapped shared; else the first that can
// of <cache dir>/website-data and <local root>/local.quor.app-UID/KEY (KEY names
// `kept`, so that two data folders of one user never share it; the per-user
// folder counts only as a folder of this user's alone, mode 0700, not a link).
// Fails, with the reasons, where none can; WebKit then works in `kept`.
Result<WebsiteStorage> choose_website_storage(const std::filesystem::path& kept,
                                              const std::filesystem::path& cache_dir,
                                              const std::filesystem::path& local_root);

// Makes the working folder afresh from `kept`: its folders and regular files
// (a database with its log or journal, which WebKit working in `kept` earlier
// may have left), without a log's index ("-shm", which SQLite makes again) and
// without links.
Result<void> copy_website_data_in(const WebsiteStorage& storage);

// Makes `kept` hold what the working folder holds, each file replaced whole
// (util/write_atomic.h), a database as a consistent copy of its committed state
// in one file, even while WebKit still has it open; what WebKit removed goes
// from `kept` too. Then the working folder goes. On failure `kept` holds every
// file whole, old or new, and the working folder stays.
Result<void> store_website_data_back(const WebsiteStorage& storage);

}  // namespace vorn::app
