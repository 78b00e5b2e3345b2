#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "app/command_table.h"
#include "lcu/config.h"
#include "logging/file_logger.h"
#include "platform/secret_store.h"
#include "support/files.h"
#include "support/sync_fault.h"
#include "support/test_app.h"
#include "util/write_atomic.h"

namespace vorn::lcu::config {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::read_text;
using testing::write_text;

class ConfigStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VORN_SECRET_BACKEND", "file", 1);
    fs::create_directories(data());
  }
  fs::path data() const { return t.app.data_dir(); }
  fs::path file() const { return data() / "config.json"; }

  // Runs one command of the real table and returns its reply or error text.
  std::string call(const std::string& cmd, json args = json::object()) {
    std::promise<host::Reply> promise;
    auto future = promise.get_future();
    EXPECT_TRUE(host::invoke_handler(t.app, table,
                                     host::Call{cmd, std::move(args), "main", [&](host::Reply r) {
                                                  promise.set_value(std::move(r));
                                                }}));
    auto r = future.get();
    return r ? *r : r.error();
  }

  std::shared_ptr<ConfigState> managed() {
    auto state = ConfigState::load(data());
    t.states.manage(state);
    return state;
  }

  testing::LoggingReset reset;
  testing::TestApp t;
  host::CommandTable table = app::build_command_table();
};

json valid_aux() {
  return json::parse(AuxConfig{}.to_json());
}

TEST_F(ConfigStateTest, NoFileGivesDefaultsAndWritesNothing) {
  auto state = managed();
  EXPECT_EQ(call("get_general_settings"), R"({"minimizeToTray":true,"logLevel":"info"})");
  EXPECT_EQ(call("get_aux_config"), AuxConfig{}.to_json());
  EXPECT_TRUE(state->minimize_to_tray());
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_TRUE(state->take_load_warnings().empty());
}

TEST_F(ConfigStateTest, CommandsReportTheDocumentedTexts) {
  managed();
  const std::string gen = "invalid args `cfg` for command `set_general_settings`: ";
  const std::string aux = "invalid args `cfg` for command `set_aux_config`: ";
  struct Case {
    const char* name;
    const char* cmd;
    json args;
    std::string want;
  };
  const Case cases[] = {
      {"general without cfg", "set_general_settings", json::object(),
       gen + "command set_general_settings missing required key cfg"},
      {"aux without cfg", "set_aux_config", json::object(),
       aux + "command set_aux_config missing required key cfg"},
      {"level in capitals", "set_general_settings", json{{"cfg", {{"logLevel", "Debug"}}}},
       "logLevel must be debug, info, warn, or error"},
      {"level warning", "set_general_settings", json{{"cfg", {{"logLevel", "warning"}}}},
       "logLevel must be debug, info, warn, or error"},
      {"flag as text", "set_general_settings", json{{"cfg", {{"minimizeToTray", "no"}}}},
       gen + "invalid type: string \"no\", expected a boolean"},
      {"aux without lobbyName", "set_aux_config",
       json{{"cfg",
             [] {
               auto j = valid_aux();
               j.erase("lobbyName");
               return j;
             }()}},
       aux + "missing field `lobbyName`"},
      {"aux delay 12", "set_aux_config",
       json{{"cfg",
             [] {
               auto j = valid_aux();
               j["autoAcceptDelay"] = 12;
               return j;
             }()}},
       "autoAcceptDelay must be between 0 and 11"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.cmd, c.args), c.want) << c.name;
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(ConfigStateTest, SavesReplaceBothHalvesAndApplyAtOnce) {
  auto state = managed();
  logging::set_max_level(logging::Level::Info);
  EXPECT_EQ(call("set_general_settings",
                 json{{"cfg", {{"minimizeToTray", false}, {"logLevel", "error"}}}}),
            "null");
  EXPECT_FALSE(state->minimize_to_tray());
  EXPECT_EQ(logging::max_level(), logging::Level::Error);
  EXPECT_EQ(testing::file_mode(file()), 0600u);

  auto aux = valid_aux();
  aux["autoMayhemBenchSwap"] = true;
  aux["mayhemBenchSwapChampionId"] = 99;
  aux["autoPickTop"] = {266, 103};
  aux["extra"] = "dropped";
  EXPECT_EQ(call("set_aux_config", json{{"cfg", aux}}), "null");
  // Without the bench-swap keys they return to their defaults.
  aux.erase("autoMayhemBenchSwap");
  aux.erase("mayhemBenchSwapChampionId");
  EXPECT_EQ(call("set_aux_config", json{{"cfg", aux}}), "null");

  auto reloaded = ConfigState::load(data());
  EXPECT_EQ(reloaded->aux_config(), state->aux_config());
  EXPECT_EQ(reloaded->general_settings(), (GeneralSettings{false, "error"}));
  EXPECT_FALSE(reloaded->aux_config().auto_mayhem_bench_swap);
  EXPECT_EQ(reloaded->aux_config().auto_pick_top, (ChampionIds{266, 103}));
  EXPECT_EQ(read_text(file()).find("extra"), std::string::npos);

  // An empty record resets everything to the defaults, whatever was set before.
  EXPECT_EQ(call("set_general_settings", json{{"cfg", json::object()}}), "null");
  EXPECT_EQ(call("get_general_settings"), R"({"minimizeToTray":true,"logLevel":"info"})");
  EXPECT_EQ(logging::max_level(), logging::Level::Info);
}

TEST_F(ConfigStateTest, FailedSaveLeavesFileAndMemory) {
  auto state = managed();
  ASSERT_EQ(call("set_general_settings",
                 json{{"cfg", {{"minimizeToTray", false}, {"logLevel", "warn"}}}}),
            "null");
  const auto before = read_text(file());
  const auto aux_before = state->aux_config();

  auto aux = valid_aux();
  aux["autoAccept"] = true;
  {
    testing::FileSizeLimit full_disk(16);  // the next saves cannot write
    EXPECT_EQ(call("set_aux_config", json{{"cfg", aux}}), "File too large (os error 27)");
    EXPECT_EQ(call("set_general_settings", json{{"cfg", {{"logLevel", "debug"}}}}),
              "File too large (os error 27)");
  }
  EXPECT_EQ(read_text(file()), before);
  EXPECT_EQ(state->aux_config(), aux_before);
  EXPECT_EQ(state->general_settings(), (GeneralSettings{false, "warn"}));
  EXPECT_FALSE(state->minimize_to_tray());
  EXPECT_EQ(logging::max_level(), logging::Level::Warn);
}

// Anyone who can write the folder can plant a link at a temporary name (here the
// fixed one older versions used); the save must never write through it.
TEST_F(ConfigStateTest, LinkAtATemporaryNameIsNotFollowed) {
  testing::TempDir outside;
  const auto victim = outside.path() / "victim.txt";
  write_text(victim, "not the settings");
  ::chmod(victim.c_str(), 0644);
  fs::create_symlink(victim, data() / ".config.json.tmp");
  auto state = managed();

  ASSERT_EQ(call("set_general_settings", json{{"cfg", {{"logLevel", "warn"}}}}), "null");
  EXPECT_EQ(read_text(victim), "not the settings");
  EXPECT_EQ(testing::file_mode(victim), 0644u);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file())));
  EXPECT_EQ(testing::file_mode(file()), 0600u);
  EXPECT_EQ(ConfigState::load(data())->general_settings().log_level, "warn");
}

// Where the file system has no folder sync (EINVAL, EOPNOTSUPP) a save that
// replaced config.json has succeeded. Where the sync fails otherwise, config.json
// already holds the new values: the reply says so, memory holds them too, and the
// next save of the other half does not write the old ones back.
TEST_F(ConfigStateTest, FolderSyncFailingAfterTheRenameKeepsMemoryEqualToTheFile) {
  const std::string replaced_text = std::string(util::kReplacedNotSynced);
  struct Case {
    const char* name;
    int err;
    std::string want_reply;
  };
  const Case cases[] = {
      {"not offered", EINVAL, "null"},
      {"not supported", EOPNOTSUPP, "null"},
      {"failed", EIO, replaced_text + "Input/output error (os error 5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = data() / c.name;
    auto state = ConfigState::load(folder);
    logging::set_max_level(logging::Level::Info);
    {
      testing::FolderSyncFault fault(c.err);
      const auto saved = state->update_general_settings(GeneralSettings{false, "warn"});
      EXPECT_EQ(saved ? "null" : saved.error(), c.want_reply);
      EXPECT_EQ(fault.refused(), 1);
    }
    EXPECT_EQ(ConfigState::load(folder)->general_settings(), (GeneralSettings{false, "warn"}));
    EXPECT_EQ(state->general_settings(), (GeneralSettings{false, "warn"}));
    EXPECT_FALSE(state->minimize_to_tray());
    EXPECT_EQ(logging::max_level(), logging::Level::Warn);

    AuxConfig next;
    next.auto_accept = true;
    ASSERT_TRUE(state->update_aux_config(next).has_value());
    const auto on_disk = ConfigState::load(folder);
    EXPECT_EQ(on_disk->general_settings(), (GeneralSettings{false, "warn"}));
    EXPECT_TRUE(on_disk->aux_config().auto_accept);
  }
}

TEST_F(ConfigStateTest, FolderThatIsAPlainFileFailsTheSave) {
  auto state = ConfigState::load(data() / "settings");
  write_text(data() / "settings", "not a folder");
  AuxConfig next;
  next.auto_ban = true;
  auto r = state->update_aux_config(next);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("settings is a file, not a folder"), std::string::npos) << r.error();
  EXPECT_EQ(state->aux_config(), AuxConfig{});
  EXPECT_EQ(read_text(data() / "settings"), "not a folder");
}

TEST_F(ConfigStateTest, UnreadableFileIsKeptAsBadCopyBeforeTheFirstSave) {
  write_text(file(), "{\"autoAccept\": tru");
  auto state = managed();
  EXPECT_EQ(state->aux_config(), AuxConfig{});
  auto warnings = state->take_load_warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("config.json.bad"), std::string::npos);
  EXPECT_EQ(read_text(file()), "{\"autoAccept\": tru");  // loading writes nothing

  ASSERT_EQ(call("set_general_settings", json{{"cfg", {{"logLevel", "debug"}}}}), "null");
  EXPECT_EQ(read_text(data() / "config.json.bad"), "{\"autoAccept\": tru");
  EXPECT_EQ(testing::file_mode(data() / "config.json.bad"), 0600u);
  EXPECT_TRUE(StoredConfig::deserialize(read_text(file())).has_value());

  // Later saves leave the copy alone.
  ASSERT_EQ(call("set_general_settings", json{{"cfg", {{"logLevel", "info"}}}}), "null");
  EXPECT_EQ(read_text(data() / "config.json.bad"), "{\"autoAccept\": tru");
}

// A file that was unreadable at load (here a folder, mended before the save) is
// copied at the save; a link planted at the copy's name is replaced, never
// written through or widened.
TEST_F(ConfigStateTest, LinkAtTheBadCopyIsReplacedNotFollowed) {
  testing::TempDir outside;
  const auto victim = outside.path() / "victim.txt";
  write_text(victim, "not the settings");
  ::chmod(victim.c_str(), 0644);
  fs::create_directories(file());
  auto state = managed();
  ASSERT_EQ(state->take_load_warnings().size(), 1u);
  fs::remove(file());
  write_text(file(), "{\"autoAccept\": tru");
  fs::create_symlink(victim, data() / "config.json.bad");

  ASSERT_EQ(call("set_general_settings", json{{"cfg", {{"logLevel", "debug"}}}}), "null");
  EXPECT_EQ(read_text(victim), "not the settings");
  EXPECT_EQ(testing::file_mode(victim), 0644u);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data() / "config.json.bad")));
  EXPECT_EQ(read_text(data() / "config.json.bad"), "{\"autoAccept\": tru");
  EXPECT_EQ(testing::file_mode(data() / "config.json.bad"), 0600u);
  EXPECT_TRUE(StoredConfig::deserialize(read_text(file())).has_value());
}

// Something at config.json that is not a regular file is an unreadable file: the
// load neither waits on it (a FIFO without a writer) nor reads it, and a save,
// which cannot keep its bytes, leaves it where it is.
TEST_F(ConfigStateTest, NoRegularFileAtTheNameIsUnreadable) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a folder", [](const fs::path& p) { fs::create_directories(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file());
    c.make(file());
    auto loading = std::async(std::launch::async, [&] { return ConfigState::load(data()); });
    if (loading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the load waits on " << c.name;
      // A writer that comes and goes frees the waiting open; the read then ends.
      int writer = ::open(file().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    }
    auto state = loading.get();
    EXPECT_EQ(state->aux_config(), AuxConfig{});
    auto warnings = state->take_load_warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("config.json could not be read"), std::string::npos);

    AuxConfig next;
    next.auto_ban = true;
    auto saved = state->update_aux_config(next);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), "config.json is not a regular file");
    EXPECT_FALSE(fs::is_regular_file(file()));
    EXPECT_FALSE(fs::exists(data() / "config.json.bad"));
  }
}

TEST_F(ConfigStateTest, PasswordIsStoredOnlyProtected) {
  auto legacy = json::parse(StoredConfig{}.serialize("hunter2-plain"));
  legacy["autoAcceptDelay"] = 30;  // loads as it stands
  write_text(file(), legacy.dump(2));
  auto state = managed();
  EXPECT_EQ(state->aux_config().lobby_password, "hunter2-plain");
  EXPECT_EQ(state->aux_config().auto_accept_delay, 30u);

  // Changing the automation keeps the invalid delay and is refused; a change of the
  // general settings saves it back unchanged, now with the password protected.
  EXPECT_EQ(state->update_aux_config(state->aux_config()).error(),
            "autoAcceptDelay must be between 0 and 11");
  ASSERT_TRUE(state->update_general_settings(GeneralSettings{}).has_value());
  auto text = read_text(file());
  EXPECT_EQ(text.find("hunter2-plain"), std::string::npos);
  EXPECT_NE(text.find("\"lobbyPassword\": \"vorn-protected:file:"), std::string::npos);
  EXPECT_EQ(testing::file_mode(data() / platform::secret_store::kKeyFileName), 0600u);

  auto reloaded = ConfigState::load(data());
  EXPECT_EQ(reloaded->aux_config().lobby_password, "hunter2-plain");
  EXPECT_EQ(reloaded->aux_config().auto_accept_delay, 30u);
  EXPECT_TRUE(reloaded->take_load_warnings().empty());

  // Without its key the protected value reads as an empty password, with a warning
  // that does not carry the value.
  fs::remove(data() / platform::secret_store::kKeyFileName);
  auto keyless = ConfigState::load(data());
  EXPECT_EQ(keyless->aux_config().lobby_password, "");
  auto warnings = keyless->take_load_warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("lobbyPassword"), std::string::npos);
  EXPECT_EQ(warnings[0].find("hunter2"), std::string::npos);
}

// A stored password that cannot be unprotected at start (the key not reachable yet)
// reads as empty and must survive every save that does not set a new password.
TEST_F(ConfigStateTest, UnreadablePasswordIsKeptUntilANewOneIsSet) {
  const auto key_file = data() / platform::secret_store::kKeyFileName;
  AuxConfig with_password;
  with_password.lobby_password = "hunter2";
  ASSERT_TRUE(ConfigState::load(data())->update_aux_config(with_password).has_value());
  auto stored_password = [&] { return json::parse(read_text(file()))["lobbyPassword"]; };
  const json protected_text = stored_password();
  const std::string key = read_text(key_file);
  fs::remove(key_file);

  auto state = managed();
  EXPECT_EQ(json::parse(call("get_aux_config"))["lobbyPassword"], "");
  // A general save and the page sending the empty password it shows both keep it.
  ASSERT_EQ(call("set_general_settings", json{{"cfg", {{"logLevel", "warn"}}}}), "null");
  EXPECT_EQ(stored_password(), protected_text);
  auto page = valid_aux();
  page["autoAccept"] = true;
  ASSERT_EQ(call("set_aux_config", json{{"cfg", page}}), "null");
  EXPECT_EQ(stored_password(), protected_text);
  EXPECT_EQ(json::parse(call("get_aux_config")), page);
  EXPECT_FALSE(fs::exists(key_file));  // nothing was protected anew

  // Once the key is back, the old password reads again with the later changes.
  write_text(key_file, key);
  ::chmod(key_file.c_str(), 0600);
  auto reloaded = ConfigState::load(data());
  EXPECT_EQ(reloaded->aux_config().lobby_password, "hunter2");
  EXPECT_TRUE(reloaded->aux_config().auto_accept);

  // A password the user types replaces it; after that an empty one is a change too.
  AuxConfig next = state->aux_config();
  next.lobby_password = "fresh";
  ASSERT_TRUE(state->update_aux_config(next).has_value());
  EXPECT_EQ(ConfigState::load(data())->aux_config().lobby_password, "fresh");
  next.lobby_password.clear();
  ASSERT_TRUE(state->update_aux_config(next).has_value());
  EXPECT_EQ(stored_password(), "");
}

// Loads on a thread of its own, so that a read blocked on a FIFO at the key's name
// fails the case instead of hanging the test: past the bound the FIFO is opened
// and closed as a writer, which ends the blocked read.
std::shared_ptr<ConfigState> load_or_unblock(const fs::path& data, const fs::path& key_file,
                                             bool& blocked) {
  auto loading = std::async(std::launch::async, [&] { return ConfigState::load(data); });
  blocked = loading.wait_for(std::chrono::seconds(10)) == std::future_status::timeout;
  if (blocked) ::close(::open(key_file.c_str(), O_RDWR | O_NONBLOCK));
  return loading.get();
}

// The key file is used only when it is a regular file of the key's size that only
// we can reach. Anything else reads as a missing key: one warning naming what is
// wrong (never the key), the stored password kept as it is, and a new password
// refused rather than protected with that key.
TEST_F(ConfigStateTest, KeyFileNotOursAloneReadsAsAMissingKey) {
  const auto key_file = data() / platform::secret_store::kKeyFileName;
  AuxConfig with_password;
  with_password.lobby_password = "hunter2";
  ASSERT_TRUE(ConfigState::load(data())->update_aux_config(with_password).has_value());
  const std::string saved = read_text(file());
  const std::string key = read_text(key_file);
  ASSERT_EQ(key.size(), 32u);
  testing::TempDir outside;
  const auto copy = outside.path() / "copy.key";
  write_text(copy, key);
  ::chmod(copy.c_str(), 0600);
  auto key_with_mode = [&](std::string bytes, mode_t mode) {
    return [&key_file, bytes, mode] {
      write_text(key_file, bytes);
      ::chmod(key_file.c_str(), mode);
    };
  };

  struct Case {
    const char* name;
    std::function<void()> plant;
    std::string reason;
  };
  const Case cases[] = {
      {"link to a good copy", [&] { fs::create_symlink(copy, key_file); },
       "secret.key is a symbolic link"},
      {"readable by all", key_with_mode(key, 0644),
       "secret.key is open to the group or others (mode 0644)"},
      {"writable by the group", key_with_mode(key, 0620),
       "secret.key is open to the group or others (mode 0620)"},
      {"another owner",
       [&] {
         key_with_mode(key, 0600)();
         ASSERT_EQ(::chown(key_file.c_str(), 65534, 65534), 0);
       },
       "secret.key belongs to another user (uid 65534)"},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(key_file.c_str(), 0600), 0); },
       "secret.key is not a regular file"},
      {"longer than a key", key_with_mode(key + "x", 0600),
       "secret.key holds 33 bytes, not a 32-byte key"},
      {"shorter than a key", key_with_mode(key.substr(0, 31), 0600),
       "secret.key holds 31 bytes, not a 32-byte key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reason.find("another user") != std::string::npos && ::geteuid() != 0)
      continue;  // only root can give a file away
    write_text(file(), saved);
    fs::remove(key_file);
    c.plant();
    bool blocked = false;
    auto state = load_or_unblock(data(), key_file, blocked);
    if (blocked) {
      ADD_FAILURE() << "reading the key file blocked";
      continue;
    }
    EXPECT_EQ(state->aux_config().lobby_password, "");
    auto warnings = state->take_load_warnings();
    EXPECT_EQ(warnings.size(), 1u);
    const std::string warning = warnings.empty() ? "" : warnings[0];
    EXPECT_NE(warning.find(c.reason), std::string::npos) << warning;
    EXPECT_EQ(warning.find(key), std::string::npos);

    EXPECT_TRUE(state->update_general_settings(GeneralSettings{false, "warn"}).has_value());
    EXPECT_EQ(json::parse(read_text(file()))["lobbyPassword"], json::parse(saved)["lobbyPassword"]);
    AuxConfig fresh;
    fresh.lobby_password = "fresh";
    auto refused = state->update_aux_config(fresh);
    EXPECT_EQ(refused ? "" : refused.error(), "cannot protect lobbyPassword: " + c.reason);
    EXPECT_EQ(read_text(copy), key);
  }
}

// Overlapping changes of both halves: whatever order they land in, the file must
// hold exactly what memory holds afterwards (no stale half).
TEST_F(ConfigStateTest, OverlappingSavesNeverWriteAStaleHalf) {
  auto state = managed();
  constexpr int kRounds = 15;
  std::thread aux_writer([&] {
    for (int i = 1; i <= kRounds; ++i) {
      AuxConfig next;
      next.auto_accept_delay = static_cast<std::uint32_t>(i % 12);
      next.auto_pick_top = {i};
      EXPECT_TRUE(state->update_aux_config(next).has_value());
    }
  });
  std::thread general_writer([&] {
    const char* levels[] = {"debug", "info", "warn", "error"};
    for (int i = 1; i <= kRounds; ++i)
      EXPECT_TRUE(
          state->update_general_settings(GeneralSettings{i % 2 == 0, levels[i % 4]}).has_value());
  });
  aux_writer.join();
  general_writer.join();
  auto on_disk = ConfigState::load(data());
  EXPECT_EQ(on_disk->aux_config(), state->aux_config());
  EXPECT_EQ(on_disk->general_settings(), state->general_settings());
  EXPECT_EQ(state->aux_config().auto_pick_top, (ChampionIds{kRounds}));
}

TEST_F(ConfigStateTest, MissingStateNamesItsKey) {
  EXPECT_EQ(call("get_aux_config"),
            "state not managed for field `state` on command `get_aux_config`. You must call "
            "`.manage()` before using this command");
}

}  // namespace
}  // namespace vorn::lcu::config
