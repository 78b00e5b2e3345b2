#include "app/setup.h"

#include <gtest/gtest.h>

#include "lcu/config.h"
#include "modes/aram/mayhem/recommendations/state.h"
#include "support/files.h"
#include "support/test_app.h"
#include "support/umask.h"

namespace vorn::app {
namespace {

namespace fs = std::filesystem;
using testing::read_text;

TEST(SetupCore, LogsStartAtTheConfiguredLevel) {
  struct Case {
    const char* name;
    const char* level;  // nullptr: no config.json
    bool info_lines;
  };
  const Case cases[] = {
      {"no settings file", nullptr, true},
      {"warn", "warn", false},
      {"error", "error", false},
      {"debug", "debug", true},
  };
  for (const auto& c : cases) {
    testing::LoggingReset reset;
    testing::TestApp t;
    if (c.level) {
      lcu::config::StoredConfig stored;
      stored.general.log_level = c.level;
      testing::write_text(t.app.data_dir() / "config.json", stored.serialize(""));
    }
    ASSERT_TRUE(setup_core(t.app, {.start_background_tasks = false}).has_value()) << c.name;
    EXPECT_NE(t.states.try_get<lcu::config::ConfigState>(), nullptr) << c.name;
    auto log = read_text(t.app.data_dir() / "logs" / "quor.log");
    const bool has_start = log.find(" - [VORN] INFO - VORN starting v0.1.0\n") != std::string::npos;
    const bool has_init =
        log.find(" - [VORN] INFO - logging initialized level=") != std::string::npos;
    EXPECT_EQ(has_start, c.info_lines) << c.name;
    EXPECT_EQ(has_init, c.info_lines) << c.name;
  }
}

TEST(SetupCore, WarnsAboutAnUnreadableSettingsFileOnceTheLogRuns) {
  testing::LoggingReset reset;
  testing::TestApp t;
  testing::write_text(t.app.data_dir() / "config.json", "not json");
  ASSERT_TRUE(setup_core(t.app, {.start_background_tasks = false}).has_value());
  auto log = read_text(t.app.data_dir() / "logs" / "quor.log");
  EXPECT_NE(log.find(" - [VORN] WARN - config.json could not be read"), std::string::npos);
}

TEST(SetupCore, GoesOnWithoutALogAndFailsWithoutAFolder) {
  testing::LoggingReset reset;
  testing::TestApp t;
  testing::write_text(t.app.data_dir() / "logs", "a plain file");
  EXPECT_TRUE(setup_core(t.app, {.start_background_tasks = false}).has_value());
  EXPECT_NE(t.states.try_get<lcu::config::ConfigState>(), nullptr);

  testing::TestApp blocked;
  testing::write_text(blocked.dir.path() / "plain", "x");
  host::App app(
      blocked.shell, blocked.states, blocked.runtime, blocked.clock,
      host::AppPaths{blocked.dir.path() / "plain" / "data", blocked.dir.path() / "cache"});
  auto r = setup_core(app, {.start_background_tasks = false});
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find((blocked.dir.path() / "plain").string() + " is a file, not a folder"),
            std::string::npos)
      << r.error();
}

// Settings, the match history and the log are the user's alone, also under
// the usual umask 022 (vorn-invoke makes the folder here, not the lock).
TEST(SetupCore, MakesAFreshDataFolderForTheUserAlone) {
  testing::LoggingReset reset;
  testing::TestApp t;
  testing::Umask mask(022);
  ASSERT_FALSE(fs::exists(t.app.data_dir()));
  ASSERT_TRUE(setup_core(t.app, {.start_background_tasks = false}).has_value());
  EXPECT_EQ(testing::file_mode(t.app.data_dir()), 0700u);
}

TEST(SetupCore, WindowsAreMadeAfterTheStatesAndCanFailTheSetUp) {
  testing::LoggingReset reset;
  testing::TestApp t;
  bool states_ready = false;
  SetupOptions options{.start_background_tasks = false,
                       .create_windows = [&](host::App& app) -> std::expected<void, std::string> {
                         states_ready = app.states().try_get<lcu::config::ConfigState>() != nullptr;
                         return std::unexpected(std::string("no display"));
                       }};
  auto r = setup_core(t.app, options);
  EXPECT_TRUE(states_ready);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "no display");
}

TEST(SetupCore, RegistersTheMayhemStoreOrFailsWithItsFolder) {
  using modes::aram::mayhem::recommendations::MayhemRecommendationState;
  testing::LoggingReset reset;
  testing::TestApp t;
  ASSERT_TRUE(setup_core(t.app, {.start_background_tasks = false}).has_value());
  auto state = t.states.try_get<MayhemRecommendationState>();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->cache_dir(), t.app.data_dir() / "mayhem-recommendations");
  EXPECT_TRUE(fs::is_directory(state->cache_dir()));

  testing::TestApp blocked;
  testing::write_text(blocked.app.data_dir() / "mayhem-recommendations", "a plain file");
  auto r = setup_core(blocked.app, {.start_background_tasks = false});
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("mayhem-recommendations is a file, not a folder"), std::string::npos)
      << r.error();
}

}  // namespace
}  // namespace vorn::app
