#include "lcu/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <set>
#include <utility>

#include "host/args.h"
#include "logging/file_logger.h"
#include "logging/log.h"
#include "platform/secret_store.h"
#include "util/write_atomic.h"

namespace vorn::lcu::config {
namespace {

using nlohmann::json;
using ojson = nlohmann::ordered_json;
using Status = std::expected<void, std::string>;

constexpr std::int64_t kMaxChampionId = 100000;
constexpr mode_t kConfigMode = 0600;  // config.json holds the lobby password

// ---- typed values with the JSON reader's messages ---------------------------

template <class T>
std::expected<T, std::string> read_value(const json& v);

template <>
std::expected<bool, std::string> read_value<bool>(const json& v) {
  return host::read::boolean(v);
}
template <>
std::expected<std::uint32_t, std::string> read_value<std::uint32_t>(const json& v) {
  return host::read::u32(v);
}
template <>
std::expected<std::int64_t, std::string> read_value<std::int64_t>(const json& v) {
  return host::read::i64(v);
}
template <>
std::expected<std::string, std::string> read_value<std::string>(const json& v) {
  return host::read::text(v);
}
template <>
std::expected<ChampionIds, std::string> read_value<ChampionIds>(const json& v) {
  if (!v.is_array())
    return std::unexpected("invalid type: " + host::read::describe_unexpected(v) +
                           ", expected a sequence");
  ChampionIds ids;
  ids.reserve(v.size());
  for (const auto& element : v) {
    auto id = host::read::i64(element);
    if (!id) return std::unexpected(id.error());
    ids.push_back(*id);
  }
  return ids;
}

// ---- records as tables of fields --------------------------------------------

template <class R>
struct Field {
  std::string_view key;
  bool required;
  std::function<Status(R&, const json&)> read;
  std::function<void(ojson&, const R&)> write;
};

template <class R, class T>
Field<R> field(std::string_view key, bool required, T R::*member) {
  return Field<R>{key, required,
                  [member](R& r, const json& v) -> Status {
                    auto value = read_value<T>(v);
                    if (!value) return std::unexpected(value.error());
                    r.*member = std::move(*value);
                    return {};
                  },
                  [key, member](ojson& j, const R& r) { j[std::string(key)] = r.*member; }};
}

// Lifts a field of a part (aux or general) into a field of StoredConfig.
template <class Part>
Field<StoredConfig> lift(const Field<Part>& f, Part StoredConfig::*part) {
  return Field<StoredConfig>{
      f.key, f.required,
      [read = f.read, part](StoredConfig& s, const json& v) { return read(s.*part, v); },
      [write = f.write, part](ojson& j, const StoredConfig& s) { write(j, s.*part); }};
}

const std::vector<Field<AuxConfig>>& aux_fields() {
  using A = AuxConfig;
  static const std::vector<Field<A>> fields = {
      field("autoAccept", true, &A::auto_accept),
      field("autoAcceptDelay", true, &A::auto_accept_delay),
      field("autoReconnect", true, &A::auto_reconnect),
      field("autoPick", true, &A::auto_pick),
      field("autoComplete", true, &A::auto_complete),
      field("autoPickDefault", true, &A::auto_pick_default),
      field("autoPickTop", true, &A::auto_pick_top),
      field("autoPickJug", true, &A::auto_pick_jug),
      field("autoPickMid", true, &A::auto_pick_mid),
      field("autoPickBot", true, &A::auto_pick_bot),
      field("autoPickSup", true, &A::auto_pick_sup),
      field("autoBan", true, &A::auto_ban),
      field("autoBanDelay", true, &A::auto_ban_delay),
      field("autoBanDefault", true, &A::auto_ban_default),
      field("autoBanTop", true, &A::auto_ban_top),
      field("autoBanJug", true, &A::auto_ban_jug),
      field("autoBanMid", true, &A::auto_ban_mid),
      field("autoBanBot", true, &A::auto_ban_bot),
      field("autoBanSup", true, &A::auto_ban_sup),
      field("autoAcceptCeilSwap", true, &A::auto_accept_ceil_swap),
      field("autoAcceptChampTrade", true, &A::auto_accept_champ_trade),
      field("autoMayhemBenchSwap", false, &A::auto_mayhem_bench_swap),
      field("mayhemBenchSwapChampionId", false, &A::mayhem_bench_swap_champion_id),
      field("mayhemBenchSwapBackupIds", false, &A::mayhem_bench_swap_backup_ids),
      field("lobbyName", true, &A::lobby_name),
      field("lobbyPassword", true, &A::lobby_password),
  };
  return fields;
}

const std::vector<Field<GeneralSettings>>& general_fields() {
  using G = GeneralSettings;
  static const std::vector<Field<G>> fields = {
      field("minimizeToTray", false, &G::minimize_to_tray),
      field("logLevel", false, &G::log_level),
  };
  return fields;
}

const std::vector<Field<StoredConfig>>& stored_fields() {
  static const std::vector<Field<StoredConfig>> fields = [] {
    std::vector<Field<StoredConfig>> all;
    for (const auto& f : aux_fields()) all.push_back(lift(f, &StoredConfig::aux));
    for (const auto& f : general_fields()) all.push_back(lift(f, &StoredConfig::general));
    return all;
  }();
  return fields;
}

template <class R>
ojson write_record(const R& record, const std::vector<Field<R>>& fields) {
  ojson j = ojson::object();
  for (const auto& f : fields) f.write(j, record);
  return j;
}

// An object by key: values are examined in ascending byte order of their keys (the
// order of json's object map) and the first bad one is reported; missing keys are
// looked for afterwards, in declaration order. Absent keys take the defaults.
template <class R>
std::expected<R, std::string> read_object(const json& object, const std::vector<Field<R>>& fields) {
  R record{};
  std::vector<bool> seen(fields.size(), false);
  for (const auto& [key, value] : object.items()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key != key) continue;
      if (auto ok = fields[i].read(record, value); !ok) return std::unexpected(ok.error());
      seen[i] = true;
      break;
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].required && !seen[i])
      return std::unexpected(fmt::format("missing field `{}`", fields[i].key));
  return record;
}

// An array by position; missing trailing optional values take their defaults.
template <class R>
std::expected<R, std::string> read_array(const json& array, const std::vector<Field<R>>& fields,
                                         std::string_view name) {
  R record{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i < array.size()) {
      if (auto ok = fields[i].read(record, array[i]); !ok) return std::unexpected(ok.error());
    } else if (fields[i].required) {
      return std::unexpected(fmt::format("invalid length {}, expected struct {} with {} elements",
                                         i, name, fields.size()));
    }
  }
  if (array.size() > fields.size())
    return std::unexpected(
        fmt::format("invalid length {}, expected fewer elements in array", array.size()));
  return record;
}

template <class R>
std::expected<R, std::string> read_record(const json& value, const std::vector<Field<R>>& fields,
                                          std::string_view name) {
  if (value.is_object()) return read_object(value, fields);
  if (value.is_array()) return read_array(value, fields, name);
  return std::unexpected(fmt::format("invalid type: {}, expected struct {}",
                                     host::read::describe_unexpected(value), name));
}

// Unicode scalar values of valid UTF-8 text.
std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

Status check_ids(std::string_view key, const ChampionIds& ids, std::size_t max_count) {
  if (ids.size() > max_count)
    return std::unexpected(fmt::format("{} contains too many champion ids", key));
  for (auto id : ids)
    if (id < 1 || id > kMaxChampionId)
      return std::unexpected(fmt::format("{} contains an invalid champion id", key));
  return {};
}

}  // namespace

void to_json(ojson& j, const AuxConfig& c) {
  j = write_record(c, aux_fields());
}
void to_json(ojson& j, const GeneralSettings& g) {
  j = write_record(g, general_fields());
}

// ---- AuxConfig ----------------------------------------------------------------

Status AuxConfig::validate() const {
  if (auto_accept_delay > 11)
    return std::unexpected(std::string("autoAcceptDelay must be between 0 and 11"));
  if (auto_ban_delay > 25)
    return std::unexpected(std::string("autoBanDelay must be between 0 and 25"));
  if (mayhem_bench_swap_champion_id < 0 || mayhem_bench_swap_champion_id > kMaxChampionId)
    return std::unexpected(
        std::string("mayhemBenchSwapChampionId contains an invalid champion id"));
  if (auto ok = check_ids("mayhemBenchSwapBackupIds", mayhem_bench_swap_backup_ids, 2); !ok)
    return ok;
  if (char_count(lobby_name) > 64) return std::unexpected(std::string("lobbyName is too long"));
  if (char_count(lobby_password) > 128)
    return std::unexpected(std::string("lobbyPassword is too long"));
  const std::pair<std::string_view, const ChampionIds*> lists[] = {
      {"autoPickDefault", &auto_pick_default}, {"autoPickTop", &auto_pick_top},
      {"autoPickJug", &auto_pick_jug},         {"autoPickMid", &auto_pick_mid},
      {"autoPickBot", &auto_pick_bot},         {"autoPickSup", &auto_pick_sup},
      {"autoBanDefault", &auto_ban_default},   {"autoBanTop", &auto_ban_top},
      {"autoBanJug", &auto_ban_jug},           {"autoBanMid", &auto_ban_mid},
      {"autoBanBot", &auto_ban_bot},           {"autoBanSup", &auto_ban_sup},
  };
  for (const auto& [key, ids] : lists)
    if (auto ok = check_ids(key, *ids, 64); !ok) return ok;
  return {};
}

std::string AuxConfig::to_json() const {
  return write_record(*this, aux_fields()).dump();
}

std::expected<AuxConfig, std::string> AuxConfig::from_value(const nlohmann::json& value) {
  return read_record(value, aux_fields(), "AuxConfig");
}

// ---- GeneralSettings ----------------------------------------------------------

Status GeneralSettings::validate() const {
  if (log_level != "debug" && log_level != "info" && log_level != "warn" && log_level != "error")
    return std::unexpected(std::string("logLevel must be debug, info, warn, or error"));
  return {};
}

std::string GeneralSettings::to_json() const {
  return write_record(*this, general_fields()).dump();
}

std::expected<GeneralSettings, std::string> GeneralSettings::from_value(
    const nlohmann::json& value) {
  return read_record(value, general_fields(), "GeneralSettings");
}

// ---- StoredConfig -------------------------------------------------------------

std::string StoredConfig::serialize(std::string_view protected_password) const {
  ojson j = write_record(*this, stored_fields());
  j["lobbyPassword"] = std::string(protected_password);
  return j.dump(2);
}

std::expected<StoredConfig, std::string> StoredConfig::deserialize(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF"))
    return std::unexpected(std::string("config.json begins with a byte-order mark"));
  // The parser keeps the last of repeated keys; the callback notices them.
  std::vector<std::set<std::string>> open_objects;
  bool repeated = false;
  json::parser_callback_t note_keys = [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start)
      open_objects.emplace_back();
    else if (event == json::parse_event_t::object_end && !open_objects.empty())
      open_objects.pop_back();
    else if (event == json::parse_event_t::key && !open_objects.empty() &&
             !open_objects.back().insert(parsed.get<std::string>()).second)
      repeated = true;
    return true;
  };
  json value = json::parse(text.begin(), text.end(), note_keys, false);
  if (value.is_discarded()) return std::unexpected(std::string("config.json is not JSON"));
  if (repeated) return std::unexpected(std::string("config.json repeats a key"));
  if (!value.is_object()) return std::unexpected(std::string("config.json is not an object"));
  return read_object(value, stored_fields());
}

// ---- ConfigState --------------------------------------------------------------

namespace {

enum class ReadOutcome { Ok, Missing, Failed };

ReadOutcome read_file(const std::filesystem::path& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Failed;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return ReadOutcome::Failed;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadOutcome::Ok;
}

}  // namespace

ConfigState::ConfigState(std::filesystem::path data_dir, StoredConfig loaded)
    : data_dir_(std::move(data_dir)),
      path_(data_dir_ / "config.json"),
      aux_(std::move(loaded.aux)),
      general_(std::move(loaded.general)),
      minimize_to_tray_(general_.minimize_to_tray) {}

std::shared_ptr<ConfigState> ConfigState::load(const std::filesystem::path& data_dir) {
  const auto path = data_dir / "config.json";
  std::string text;
  auto outcome = read_file(path, text);
  std::optional<StoredConfig> stored;
  if (outcome == ReadOutcome::Ok)
    if (auto parsed = StoredConfig::deserialize(text)) stored = std::move(*parsed);

  std::vector<std::string> warnings;
  std::optional<std::string> unreadable_password;
  if (stored && platform::secret_store::is_protected(stored->aux.lobby_password)) {
    auto plain = platform::secret_store::unprotect(data_dir, stored->aux.lobby_password);
    if (plain) {
      stored->aux.lobby_password = std::move(*plain);
    } else {
      unreadable_password = std::exchange(stored->aux.lobby_password, {});
      warnings.push_back("the stored lobbyPassword could not be unprotected (" + plain.error() +
                         "); the practice-lobby password reads as empty and stays stored as it "
                         "is until a new one is set");
    }
  }

  std::shared_ptr<ConfigState> state(new ConfigState(data_dir, stored.value_or(StoredConfig{})));
  state->unreadable_password_ = std::move(unreadable_password);
  if (outcome != ReadOutcome::Missing && !stored) {
    state->keep_bad_copy_ = true;
    if (outcome == ReadOutcome::Ok) state->bad_bytes_ = std::move(text);
    warnings.insert(warnings.begin(),
                    "config.json could not be read; the default settings are in use, and the "
                    "file is kept as config.json.bad when the settings are next saved");
  }
  state->load_warnings_ = std::move(warnings);
  return state;
}

AuxConfig ConfigState::aux_config() const {
  std::shared_lock lock(aux_mutex_);
  return aux_.clone();
}

GeneralSettings ConfigState::general_settings() const {
  std::shared_lock lock(general_mutex_);
  return general_;
}

std::vector<std::string> ConfigState::take_load_warnings() {
  std::lock_guard lock(warnings_mutex_);
  return std::exchange(load_warnings_, {});
}

Status ConfigState::persist_locked(const StoredConfig& config) {
  // The empty text is what an unreadable stored password reads as, so a save that
  // carries it has not changed the password: the stored value goes back unchanged.
  const bool keep_unreadable = unreadable_password_ && config.aux.lobby_password.empty();
  auto password = keep_unreadable
                      ? std::expected<std::string, std::string>(*unreadable_password_)
                      : platform::secret_store::protect(data_dir_, config.aux.lobby_password);
  if (!password) return std::unexpected(password.error());
  std::string text;
  try {
    text = config.serialize(*password);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  if (keep_bad_copy_) {
    auto bad = path_;
    bad += ".bad";
    Status kept;
    if (bad_bytes_) {
      kept = util::write_atomic(bad, *bad_bytes_, {kConfigMode});
    } else {
      std::error_code ec;
      std::filesystem::copy_file(path_, bad, std::filesystem::copy_options::overwrite_existing, ec);
      if (!ec) ::chmod(bad.c_str(), kConfigMode);
      if (ec) kept = std::unexpected(util::os_error_text(ec.value()));
    }
    if (!kept) return kept;
    keep_bad_copy_ = false;
    bad_bytes_.reset();
  }
  auto written = util::write_atomic(path_, text, {kConfigMode});
  if (written && !keep_unreadable) unreadable_password_.reset();
  return written;
}

Status ConfigState::update_aux_config(AuxConfig next) {
  if (auto ok = next.validate(); !ok) return ok;
  std::lock_guard save(save_lock_);
  GeneralSettings general = general_settings();
  if (auto ok = persist_locked(StoredConfig{next, general}); !ok) return ok;
  std::unique_lock lock(aux_mutex_);
  aux_ = std::move(next);
  return {};
}

Status ConfigState::update_general_settings(GeneralSettings next) {
  if (auto ok = next.validate(); !ok) return ok;
  std::lock_guard save(save_lock_);
  AuxConfig aux = aux_config();
  if (auto ok = persist_locked(StoredConfig{std::move(aux), next}); !ok) return ok;
  minimize_to_tray_.store(next.minimize_to_tray);
  logging::set_max_level(logging::parse_level(next.log_level));
  std::unique_lock lock(general_mutex_);
  general_ = std::move(next);
  return {};
}

// ---- commands -------------------------------------------------------------------

void register_config_commands(host::CommandTable& table) {
  using host::Args;
  using host::Reply;
  using host::Runs;
  table.add("get_aux_config", Runs::Task, [](const Args& args) -> Reply {
    auto state = args.state<ConfigState>("state");
    if (!state) return std::unexpected(state.error());
    return host::reply_json(ojson((*state)->aux_config()));
  });
  table.add("set_aux_config", Runs::Task, [](const Args& args) -> Reply {
    auto state = args.state<ConfigState>("state");
    if (!state) return std::unexpected(state.error());
    auto cfg = args.value<AuxConfig>("cfg", AuxConfig::from_value);
    if (!cfg) return std::unexpected(cfg.error());
    return host::reply_from((*state)->update_aux_config(std::move(*cfg)));
  });
  table.add("get_general_settings", Runs::Task, [](const Args& args) -> Reply {
    auto state = args.state<ConfigState>("state");
    if (!state) return std::unexpected(state.error());
    return host::reply_json(ojson((*state)->general_settings()));
  });
  table.add("set_general_settings", Runs::Task, [](const Args& args) -> Reply {
    auto state = args.state<ConfigState>("state");
    if (!state) return std::unexpected(state.error());
    auto cfg = args.value<GeneralSettings>("cfg", GeneralSettings::from_value);
    if (!cfg) return std::unexpected(cfg.error());
    return host::reply_from((*state)->update_general_settings(std::move(*cfg)));
  });
}

}  // namespace vorn::lcu::config
