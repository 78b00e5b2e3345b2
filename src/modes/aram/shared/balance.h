#pragma once
// The ARAM balance table: per champion, the balance entry that the maker's
// content server publishes (title, win and pick rate, the description of the
// changes, plus whatever else it sends), kept in "AramBuff.json" in the
// application-data folder and in memory.
//
// Settings: VORN_ARAM_BALANCE_URL, the whole address of the content server's
// page index.php (https, http only under VORN_WEB_ALLOW_HTTP=1; a path, no
// query), which answers the request and is written as the table's source as
// given, and VORN_ARAM_APPSECRET, the text the server expects. Neither has a
// built-in value. The appsecret goes only into the request's query: never into
// a log, a reply, the table or an error text.
//
// Threads: AramState is shared by commands, the start-up refresh and the live
// player resolution. Its read-write lock is held for lookups (read) and for
// storing a table, in the file and in memory (write), never across a request;
// the file is read without it. The first-use fetch of buff_for runs through a
// gate of its own, so concurrent first uses wait for one fetch instead of each
// starting one.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>

#include "util/cached_file.h"
#include "util/clock.h"
#include "util/result.h"

namespace vorn::host {
class CommandTable;
class App;
}  // namespace vorn::host

namespace vorn::modes::aram::shared::balance {

inline constexpr const char* kBalanceUrlEnv = "VORN_ARAM_BALANCE_URL";
inline constexpr const char* kAppSecretEnv = "VORN_ARAM_APPSECRET";
inline constexpr const char* kCacheFileName = "AramBuff.json";
inline constexpr const char* kNotConfigured = "ARAM balance source not configured";
inline constexpr std::chrono::seconds kRequestTimeout{20};
// After a failed first-use fetch, buff_for asks the server again only this
// much later: the live view resolves ten players every few seconds, and a
// server that is down would otherwise get ten 20-second requests each time.
inline constexpr std::chrono::seconds kFetchBackoff{60};
inline constexpr std::size_t kMaxBodyBytes = 16u << 20;

// One champion's entry as the commands and the live view show it.
struct AramBuffDto {
  std::string champion_id;  // the key the entry was found under
  std::string title;
  std::string win_rate;
  std::string pick_rate;
  std::string buff;
  nlohmann::json raw;  // the stored entry unchanged
  bool operator==(const AramBuffDto&) const = default;
};
// {"championId","title","winRate","pickRate","buff","raw"}
void to_json(nlohmann::ordered_json& j, const AramBuffDto& v);

// The table, also the record of "AramBuff.json".
struct AramCacheFile {
  std::string version;
  std::string source;  // the request's address without the query
  std::uint64_t updated_at_unix = 0;
  nlohmann::json champions = nlohmann::json::object();  // key text -> stored entry
  bool operator==(const AramCacheFile&) const = default;
};

// Compact JSON: "version", "source", "updated_at_unix", "champions" in this order.
std::string write_cache_file(const AramCacheFile& table);
// "version" and "champions" required, "source" and "updated_at_unix" optional;
// a key twice (also a champion key), a wrong type or trailing text fails.
Result<AramCacheFile> read_cache_file(std::string_view text);

// The entry stored under `key`, converted. Never fails.
AramBuffDto parse_buff_entry(std::string_view key, const nlohmann::json& entry);
// The table built from a content-server answer (already parsed), or the
// documented error text ("aram buff api failed", "aram data missing", "aram
// data not object").
Result<AramCacheFile> table_from_answer(const nlohmann::json& answer, std::string source,
                                        std::uint64_t updated_at_unix);

// Where and with what the request goes.
struct BalanceSource {
  std::string page_url;  // the page's whole address, as the setting gives it; no query
  std::string appsecret;
};
using SourceSetting = std::function<Result<BalanceSource>()>;
// From VORN_ARAM_BALANCE_URL and VORN_ARAM_APPSECRET: kNotConfigured while
// either is unset or empty; an invalid address gives the setting's error text.
Result<BalanceSource> source_from_env();

class AramState {
 public:
  AramState(std::filesystem::path data_dir, const util::Clock& clock,
            SourceSetting source = source_from_env, std::stop_token stop = {});

  const std::filesystem::path& path() const { return path_; }

  // The entry of a table in memory, or none. Never loads or fetches.
  std::optional<AramBuffDto> lookup(std::int64_t champion_id) const;
  // Fetches, writes the file and replaces the table in memory, or the
  // documented error text; a failure changes nothing.
  Result<void> refresh();
  // lookup after loading the table on first use: from the file, else by one
  // fetch (single-flight, not again within kFetchBackoff of a failed one).
  std::optional<AramBuffDto> buff_for(std::int64_t champion_id);
  bool has_table() const;
  // Test hook: the request's time limit (kRequestTimeout by default).
  void set_request_timeout(std::chrono::milliseconds limit) { request_timeout_ = limit; }

 private:
  std::filesystem::path path_;
  const util::Clock& clock_;
  SourceSetting source_;
  std::stop_token stop_;
  std::chrono::milliseconds request_timeout_{kRequestTimeout};
  mutable std::shared_mutex mutex_;
  std::optional<AramCacheFile> cache_;
  util::Refreshes<AramCacheFile> first_fetch_;                // buff_for's loads, one at a time
  std::optional<util::Clock::SteadyTime> last_failed_fetch_;  // in first_fetch_'s turn
};

// get_aram_buff and refresh_aram_buffs.
void register_aram_commands(host::CommandTable& table);
// Creates AramState for the app's data folder and registers it.
void register_aram_state(host::App& app);
// The start-up refresh: one task that runs refresh once and drops the result.
void spawn_startup_refresh(host::App& app);

}  // namespace vorn::modes::aram::shared::balance
