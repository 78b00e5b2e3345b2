/*
 * Holds the program's settings in memory and in config.json. Record tables map members to JSON
 * keys, for the file as well as for the commands. load() fills the state once, and getters then
 * copy from memory under a shared lock. An update validates, takes save_lock_, joins the new half
 * with the current other half, lets persist_locked write the whole file and changes memory only
 * once the file is in place. The lobby password is plain in memory and protected on disk; load()
 * and persist_locked() convert it.
 */
#include "lcu/config.h"

#include <utility>

#include "host/args.h"
#include "json/compact.h"
#include "json/record.h"
#include "logging/file_logger.h"
#include "logging/log.h"
#include "platform/secret_store.h"
#include "util/files.h"
#include "util/utf8.h"
#include "util/write_atomic.h"

namespace vorn::lcu::config {
namespace {

using ojson = nlohmann::ordered_json;
using Status = Result<void>;

// Inclusive: 100000 passes, 100001 does not.
constexpr std::int64_t kMaxChampionId = 100000;
constexpr mode_t kConfigMode = 0600;  // config.json holds the lobby password

// ---- the records' tables ------------------------------------------------------

}  // namespace

// These strings are the keys both in config.json and in the aux-config commands, so renaming one
// changes the stored format and the command format together.
const json::Record<AuxConfig>& record_of(json::Tag<AuxConfig>) {
  using A = AuxConfig;
  using json::field;
  using json::Optional;
  // A function-local static is built once, at the first call, even with several threads calling,
  // so the returned reference stays good for later callers.
  static const json::Record<A> record(
      "AuxConfig",
      {
          field<&A::auto_accept>("autoAccept"),
          field<&A::auto_accept_delay>("autoAcceptDelay"),
          field<&A::auto_reconnect>("autoReconnect"),
          field<&A::auto_pick>("autoPick"),
          field<&A::auto_complete>("autoComplete"),
          field<&A::auto_pick_default>("autoPickDefault"),
          field<&A::auto_pick_top>("autoPickTop"),
          field<&A::auto_pick_jug>("autoPickJug"),
          field<&A::auto_pick_mid>("autoPickMid"),
          field<&A::auto_pick_bot>("autoPickBot"),
          field<&A::auto_pick_sup>("autoPickSup"),
          field<&A::auto_ban>("autoBan"),
          field<&A::auto_ban_delay>("autoBanDelay"),
          field<&A::auto_ban_default>("autoBanDefault"),
          field<&A::auto_ban_top>("autoBanTop"),
          field<&A::auto_ban_jug>("autoBanJug"),
          field<&A::auto_ban_mid>("autoBanMid"),
          field<&A::auto_ban_bot>("autoBanBot"),
          field<&A::auto_ban_sup>("autoBanSup"),
          field<&A::auto_accept_ceil_swap>("autoAcceptCeilSwap"),
          field<&A::auto_accept_champ_trade>("autoAcceptChampTrade"),
          field<&A::auto_mayhem_bench_swap>("autoMayhemBenchSwap", Optional),
          field<&A::mayhem_bench_swap_champion_id>("mayhemBenchSwapChampionId", Optional),
          field<&A::mayhem_bench_swap_backup_ids>("mayhemBenchSwapBackupIds", Optional),
          field<&A::lobby_name>("lobbyName"),
          field<&A::lobby_password>("lobbyPassword"),
      });
  return record;
}

const json::Record<GeneralSettings>& record_of(json::Tag<GeneralSettings>) {
  using G = GeneralSettings;
  using json::field;
  using json::Optional;
  static const json::Record<G> record("GeneralSettings",
                                      {
                                          field<&G::minimize_to_tray>("minimizeToTray", Optional),
                                          field<&G::log_level>("logLevel", Optional),
                                      });
  return record;
}

// config.json: the AuxConfig keys, then the GeneralSettings keys, in one object.
const json::Record<StoredConfig>& record_of(json::Tag<StoredConfig>) {
  // Both key sets land in one flat object, so no key may occur in both tables. The lambda runs
  // once, while the static is initialised.
  static const json::Record<StoredConfig> record("StoredConfig", [] {
    auto members = json::embed(&StoredConfig::aux, json::record_table<AuxConfig>());
    for (auto& m : json::embed(&StoredConfig::general, json::record_table<GeneralSettings>()))
      members.push_back(std::move(m));
    return members;
  }());
  return record;
}

namespace {

// The size is tested before the ids, and the error names the list by its key. An empty list
// passes, and repeated ids are accepted.
Status check_ids(std::string_view key, const ChampionIds& ids, std::size_t max_count) {
  if (ids.size() > max_count)
    return std::unexpected(fmt::format("{} contains too many champion ids", key));
  for (auto id : ids)
    if (id < 1 || id > kMaxChampionId)
      return std::unexpected(fmt::format("{} contains an invalid champion id", key));
  return {};
}

}  // namespace

// Lets the commands build an ojson directly from the struct. The password goes out as memory holds
// it; only StoredConfig::serialize puts the protected form in its place.
void to_json(ojson& j, const AuxConfig& c) {
  j = json::write(c);
}
void to_json(ojson& j, const GeneralSettings& g) {
  j = json::write(g);
}

// ---- AuxConfig ----------------------------------------------------------------

Status AuxConfig::validate() const {
  // The limit itself is allowed: 11 passes, 12 is refused.
  if (auto_accept_delay > 11)
    return std::unexpected(std::string("autoAcceptDelay must be between 0 and 11"));
  if (auto_ban_delay > 25)
    return std::unexpected(std::string("autoBanDelay must be between 0 and 25"));
  // Zero is accepted here, unlike in the id lists, where check_ids starts at 1.
  if (mayhem_bench_swap_champion_id < 0 || mayhem_bench_swap_champion_id > kMaxChampionId)
    return std::unexpected(
        std::string("mayhemBenchSwapChampionId contains an invalid champion id"));
  VORN_TRY_VOID(check_ids("mayhemBenchSwapBackupIds", mayhem_bench_swap_backup_ids, 2));
  // Counted in Unicode scalars, not bytes: 64 Chinese characters of three UTF-8 bytes each pass,
  // although they take 192 bytes.
  if (util::utf8::count_scalars(lobby_name) > 64)
    return std::unexpected(std::string("lobbyName is too long"));
  if (util::utf8::count_scalars(lobby_password) > 128)
    return std::unexpected(std::string("lobbyPassword is too long"));
  // Pointers avoid copying the lists. A new pick or ban list has to be added here as well, or its
  // ids go unchecked.
  const std::pair<std::string_view, const ChampionIds*> lists[] = {
      {"autoPickDefault", &auto_pick_default}, {"autoPickTop", &auto_pick_top},
      {"autoPickJug", &auto_pick_jug},         {"autoPickMid", &auto_pick_mid},
      {"autoPickBot", &auto_pick_bot},         {"autoPickSup", &auto_pick_sup},
      {"autoBanDefault", &auto_ban_default},   {"autoBanTop", &auto_ban_top},
      {"autoBanJug", &auto_ban_jug},           {"autoBanMid", &auto_ban_mid},
      {"autoBanBot", &auto_ban_bot},           {"autoBanSup", &auto_ban_sup},
  };
  for (const auto& [key, ids] : lists) VORN_TRY_VOID(check_ids(key, *ids, 64));
  return {};
}

std::string AuxConfig::to_json() const {
  return json::compact_text(json::write(*this));
}

// Only converts the JSON; the ranges are checked later by validate(), which update_aux_config
// calls.
Result<AuxConfig> AuxConfig::from_value(const nlohmann::json& value) {
  return json::read_value<AuxConfig>(value);
}

// ---- GeneralSettings ----------------------------------------------------------

Status GeneralSettings::validate() const {
  // The comparison is exact, so "Info" is refused.
  if (log_level != "debug" && log_level != "info" && log_level != "warn" && log_level != "error")
    return std::unexpected(std::string("logLevel must be debug, info, warn, or error"));
  return {};
}

std::string GeneralSettings::to_json() const {
  return json::compact_text(json::write(*this));
}

Result<GeneralSettings> GeneralSettings::from_value(const nlohmann::json& value) {
  return json::read_value<GeneralSettings>(value);
}

// ---- StoredConfig -------------------------------------------------------------

std::string StoredConfig::serialize(std::string_view protected_password) const {
  ojson j = json::write(*this);
  // Overwrites the plain password that json::write has just put there, so that the returned text
  // holds only the value passed in.
  j["lobbyPassword"] = std::string(protected_password);
  // nlohmann's dump throws on a string that is not valid UTF-8; persist_locked catches that.
  return j.dump(2);
}

// The strict reader: only the record's own keys may not repeat; every other
// member is read over and only has to be valid JSON, at any depth.
Result<StoredConfig> StoredConfig::deserialize(std::string_view text) {
  // A file starting with these bytes counts as unreadable, so load() uses the defaults and marks
  // the file to be kept.
  if (text.starts_with("\xEF\xBB\xBF"))
    return std::unexpected(std::string("config.json begins with a byte-order mark"));
  return json::read_text<StoredConfig>(text);
}

// ---- ConfigState --------------------------------------------------------------

ConfigState::ConfigState(std::filesystem::path data_dir, StoredConfig loaded)
    : data_dir_(std::move(data_dir)),
      path_(data_dir_ / "config.json"),
      aux_(std::move(loaded.aux)),
      general_(std::move(loaded.general)),
      minimize_to_tray_(general_.minimize_to_tray) {}

// Gives back a usable state in each case: a missing file means defaults without a warning, an
// unreadable one means defaults with a warning.
std::shared_ptr<ConfigState> ConfigState::load(const std::filesystem::path& data_dir) {
  // Only a regular file is read, and without waiting: a FIFO at the name cannot
  // hold start-up, and anything else (a FIFO, a device, a folder) is an unreadable
  // file.
  auto read = util::read_regular_file(data_dir / "config.json");
  // The read has three outcomes: an error, success without a file, and success with bytes. Only
  // the second counts as missing.
  const bool missing = read && !*read;
  std::optional<StoredConfig> stored;
  // The parse error's text is dropped; an empty `stored` is enough to mark the file as bad below.
  if (read && *read)
    if (auto parsed = StoredConfig::deserialize(**read)) stored = std::move(*parsed);

  std::vector<std::string> warnings;
  std::optional<std::string> unreadable_password;
  // A password not in protected form is taken as plain text, and the next save writes it
  // protected.
  if (stored && platform::secret_store::is_protected(stored->aux.lobby_password)) {
    auto plain = platform::secret_store::unprotect(data_dir, stored->aux.lobby_password);
    if (plain) {
      stored->aux.lobby_password = std::move(*plain);
    } else {
      // Moves the protected text aside and leaves the password empty, which is how persist_locked
      // later recognises that no new one was set.
      unreadable_password = std::exchange(stored->aux.lobby_password, {});
      warnings.push_back("the stored lobbyPassword could not be unprotected (" + plain.error() +
                         "); the practice-lobby password reads as empty and stays stored as it "
                         "is until a new one is set");
    }
  }

  std::shared_ptr<ConfigState> state(new ConfigState(data_dir, stored.value_or(StoredConfig{})));
  // No lock is needed yet, since no other thread can reach the new state before it is returned.
  state->unreadable_password_ = std::move(unreadable_password);
  if (!missing && !stored) {
    state->keep_bad_copy_ = true;
    // Set only when the bytes arrived but did not parse. After a failed read it stays empty, which
    // tells persist_locked to try the read again.
    if (read) state->bad_bytes_ = std::move(**read);
    warnings.insert(warnings.begin(),
                    "config.json could not be read; the default settings are in use, and the "
                    "file is kept as config.json.bad when the settings are next saved");
  }
  state->load_warnings_ = std::move(warnings);
  return state;
}

// The caller gets its own copy. Getters do not take save_lock_, so they need not wait for a save's
// disk writes.
AuxConfig ConfigState::aux_config() const {
  std::shared_lock lock(aux_mutex_);
  return aux_.clone();
}

GeneralSettings ConfigState::general_settings() const {
  std::shared_lock lock(general_mutex_);
  return general_;
}

// Hands the warnings over once; a second call gets an empty list.
std::vector<std::string> ConfigState::take_load_warnings() {
  std::lock_guard lock(warnings_mutex_);
  return std::exchange(load_warnings_, {});
}

// The caller must hold save_lock_, because the unreadable password and the bad-copy fields are
// read and changed here without a lock of their own. In a returned failure, `replaced` tells
// whether config.json already holds the new text.
ConfigState::Saved ConfigState::persist_locked(const StoredConfig& config) {
  // For failures that come before the write of config.json, which then still has its old content.
  const auto unchanged = [](std::string text) {
    return std::unexpected(util::WriteFailure{std::move(text), false, false});
  };
  // The empty text is what an unreadable stored password reads as, so a save that
  // carries it has not changed the password: the stored value goes back unchanged.
  const bool keep_unreadable = unreadable_password_ && config.aux.lobby_password.empty();
  auto password = keep_unreadable
                      ? Result<std::string>(*unreadable_password_)
                      : platform::secret_store::protect(data_dir_, config.aux.lobby_password);
  if (!password) return unchanged(std::move(password.error()));
  std::string text;
  try {
    text = config.serialize(*password);
  } catch (const std::exception& e) {
    return unchanged(e.what());
  }
  // The copy has to come before the write below, which replaces the very bytes it is meant to
  // keep.
  if (keep_bad_copy_) {
    // A file that could not be read at load is read again now: a file whose bytes
    // cannot be kept is not replaced, and one that has gone leaves nothing to keep.
    if (!bad_bytes_) {
      // A read error stops the save. A file that has vanished leaves bad_bytes_ empty, so the copy
      // is skipped and the save goes on.
      auto now = util::read_regular_file(path_);
      if (!now) return unchanged(std::move(now.error()));
      bad_bytes_ = std::move(*now);
    }
    if (bad_bytes_) {
      auto bad = path_;
      // Appends to the full name, giving config.json.bad; replace_extension would give config.bad.
      bad += ".bad";
      // A copy in place whose folder did not reach the disk is kept all the same:
      // config.json's own write syncs that folder again.
      auto kept = util::write_atomic_detailed(bad, *bad_bytes_, {kConfigMode});
      if (!kept && !kept.error().replaced) return std::unexpected(std::move(kept.error()));
    }
    // Cleared once the copy is done, before config.json is written: if that write fails, the next
    // attempt does not copy again.
    keep_bad_copy_ = false;
    bad_bytes_.reset();
  }
  auto written = util::write_atomic_detailed(path_, text, {kConfigMode});
  // Once a new password is in the file, the old unreadable one is obsolete. If the file was not
  // replaced it is kept for the next save.
  if ((written || written.error().replaced) && !keep_unreadable) unreadable_password_.reset();
  return written;
}

// Validation comes before the lock, so refused settings touch neither file nor memory.
Status ConfigState::update_aux_config(AuxConfig next) {
  VORN_TRY_VOID(next.validate());
  std::lock_guard save(save_lock_);
  // Read while save_lock_ is held. Otherwise a general-settings save running at the same time
  // could finish in between, and this write would put its old values back into the file.
  GeneralSettings general = general_settings();
  auto saved = persist_locked(StoredConfig{next, general});
  if (!saved && !saved.error().replaced) return std::unexpected(std::move(saved.error().text));
  // config.json holds `next` (also when only its folder's sync failed): so does memory.
  std::unique_lock lock(aux_mutex_);
  aux_ = std::move(next);
  // The caller gets an error although the new settings are already in force, because the write was
  // not fully confirmed.
  if (!saved) return std::unexpected(std::move(saved.error().text));
  return {};
}

Status ConfigState::update_general_settings(GeneralSettings next) {
  VORN_TRY_VOID(next.validate());
  std::lock_guard save(save_lock_);
  AuxConfig aux = aux_config();
  auto saved = persist_locked(StoredConfig{std::move(aux), next});
  if (!saved && !saved.error().replaced) return std::unexpected(std::move(saved.error().text));
  // config.json holds `next` (also when only its folder's sync failed): so does memory.
  minimize_to_tray_.store(next.minimize_to_tray);
  // The new log level takes effect at once, but only after the file was replaced; a save that
  // failed earlier leaves the old level.
  logging::set_max_level(logging::parse_level(next.log_level));
  std::unique_lock lock(general_mutex_);
  general_ = std::move(next);
  if (!saved) return std::unexpected(std::move(saved.error().text));
  return {};
}

// ---- commands -------------------------------------------------------------------

void register_config_commands(host::CommandTable& table) {
  using host::Args;
  using host::Reply;
  using host::Runs;
  table.add("get_aux_config", Runs::Task, [](const Args& args) -> Reply {
    VORN_TRY(state, args.state<ConfigState>("state"));
    return host::reply_json(ojson(state->aux_config()));
  });
  table.add("set_aux_config", Runs::Task, [](const Args& args) -> Reply {
    VORN_TRY(state, args.state<ConfigState>("state"));
    // An argument that does not convert ends the command here, before anything is saved.
    VORN_TRY(cfg, args.value<AuxConfig>("cfg", AuxConfig::from_value));
    // The argument replaces the whole AuxConfig and is not merged with the current one.
    return host::reply_from(state->update_aux_config(std::move(cfg)));
  });
  table.add("get_general_settings", Runs::Task, [](const Args& args) -> Reply {
    VORN_TRY(state, args.state<ConfigState>("state"));
    return host::reply_json(ojson(state->general_settings()));
  });
  table.add("set_general_settings", Runs::Task, [](const Args& args) -> Reply {
    VORN_TRY(state, args.state<ConfigState>("state"));
    VORN_TRY(cfg, args.value<GeneralSettings>("cfg", GeneralSettings::from_value));
    return host::reply_from(state->update_general_settings(std::move(cfg)));
  });
}

}  // namespace vorn::lcu::config
