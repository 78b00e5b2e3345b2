#pragma once
// The user's settings: the automation, bench-swap and practice-lobby settings
// (`AuxConfig`) and the shell's settings (`GeneralSettings`), kept together in
// config.json as one flat object (`StoredConfig`), and `ConfigState`, their one
// holder while the program runs.
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/dispatcher.h"
#include "util/fifo_mutex.h"
#include "util/result.h"
#include "util/write_atomic.h"

namespace vorn::lcu::config {

using ChampionIds = std::vector<std::int64_t>;

// Fields in declaration order; the JSON keys are the camelCase names.
struct AuxConfig {
  bool auto_accept = false;
  std::uint32_t auto_accept_delay = 0;
  bool auto_reconnect = false;
  bool auto_pick = false;
  bool auto_complete = false;
  ChampionIds auto_pick_default, auto_pick_top, auto_pick_jug, auto_pick_mid, auto_pick_bot,
      auto_pick_sup;
  bool auto_ban = false;
  std::uint32_t auto_ban_delay = 0;
  ChampionIds auto_ban_default, auto_ban_top, auto_ban_jug, auto_ban_mid, auto_ban_bot,
      auto_ban_sup;
  bool auto_accept_ceil_swap = false;
  bool auto_accept_champ_trade = false;
  bool auto_mayhem_bench_swap = false;
  std::int64_t mayhem_bench_swap_champion_id = 0;
  ChampionIds mayhem_bench_swap_backup_ids;
  std::string lobby_name = "VORN Practice";
  std::string lobby_password;  // as typed; protected only inside config.json

  bool operator==(const AuxConfig&) const = default;

  // The first failing rule's text.
  Result<void> validate() const;
  AuxConfig clone() const { return *this; }
  // Compact JSON with the 26 keys in declaration order.
  std::string to_json() const;
  // The `cfg` argument: an object by key or an array by position.
  static Result<AuxConfig> from_value(const nlohmann::json& value);
};

struct GeneralSettings {
  bool minimize_to_tray = true;
  std::string log_level = "info";

  bool operator==(const GeneralSettings&) const = default;

  Result<void> validate() const;
  std::string to_json() const;
  static Result<GeneralSettings> from_value(const nlohmann::json& value);
};

// The content of config.json: the 26 AuxConfig keys, then minimizeToTray and logLevel.
struct StoredConfig {
  AuxConfig aux;
  GeneralSettings general;

  // The file's text; `protected_password` is what is written for lobbyPassword.
  std::string serialize(std::string_view protected_password) const;
  // The strict reader of the file's text. lobbyPassword is returned as stored
  // (protected or plain); the caller unprotects it.
  static Result<StoredConfig> deserialize(std::string_view text);
};

// The reply forms (compact, declared key order) for ordered_json.
void to_json(nlohmann::ordered_json& j, const AuxConfig& config);
void to_json(nlohmann::ordered_json& j, const GeneralSettings& settings);

class ConfigState {
 public:
  // Reads data_dir/config.json; a missing or unreadable file gives the defaults.
  // Never fails and never writes.
  static std::shared_ptr<ConfigState> load(const std::filesystem::path& data_dir);

  AuxConfig aux_config() const;
  GeneralSettings general_settings() const;
  bool minimize_to_tray() const { return minimize_to_tray_.load(); }
  const std::filesystem::path& path() const { return path_; }

  // Validates, saves both halves to config.json and only then replaces the value
  // in memory. A failure leaves file and memory as they were, but for one that
  // comes after config.json was replaced (its folder could not be forced to disk):
  // memory then takes the new value as the file has, and the error, which begins
  // with util::kReplacedNotSynced, says the file was replaced.
  Result<void> update_aux_config(AuxConfig next);
  // The same for GeneralSettings; after the save it also applies the close-to-tray
  // flag and the process-wide log level.
  Result<void> update_general_settings(GeneralSettings next);

  // What loading had to say (an unreadable file, a password that could not be
  // unprotected), for the log once the logger runs. Never holds a setting value.
  std::vector<std::string> take_load_warnings();

 private:
  ConfigState(std::filesystem::path data_dir, StoredConfig loaded);
  // Writes `config` to config.json; the caller holds save_lock_. The failure says
  // whether config.json holds `config` all the same (`replaced`).
  using Saved = std::expected<void, util::WriteFailure>;
  Saved persist_locked(const StoredConfig& config);

  std::filesystem::path data_dir_;
  std::filesystem::path path_;
  // Lock order: save_lock_ first, then at most one of the two read-write locks at a
  // time, each only for one copy or one replacement. Holding save_lock_ from the
  // copy of the other half until memory is replaced keeps overlapping changes from
  // saving a stale half.
  util::FifoMutex save_lock_;
  mutable std::shared_mutex aux_mutex_;
  AuxConfig aux_;
  mutable std::shared_mutex general_mutex_;
  GeneralSettings general_;
  std::atomic<bool> minimize_to_tray_;

  // An unreadable config.json is copied to config.json.bad by the first save, before
  // that save replaces it. Guarded by save_lock_.
  bool keep_bad_copy_ = false;
  std::optional<std::string> bad_bytes_;
  // The stored protected lobbyPassword that could not be unprotected at load (the
  // keyring not up yet, a moved key file). The password reads as empty meanwhile;
  // every save that still carries that empty text writes this back unchanged, and
  // the first saved password the user typed drops it. Guarded by save_lock_.
  std::optional<std::string> unreadable_password_;
  std::mutex warnings_mutex_;
  std::vector<std::string> load_warnings_;
};

void register_config_commands(host::CommandTable& table);

}  // namespace vorn::lcu::config
