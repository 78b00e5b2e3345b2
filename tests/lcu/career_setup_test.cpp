#include <gtest/gtest.h>

#include "app/setup.h"
#include "lcu/career_store.h"
#include "support/files.h"
#include "support/test_app.h"

namespace vorn::lcu::career_store {
namespace {

TEST(CareerSetup, StoreIsOpenedAndRegistered) {
  vorn::testing::LoggingReset reset;
  vorn::testing::TestApp t;
  ASSERT_TRUE(app::setup_core(t.app, {.start_background_tasks = false}));
  auto store = t.states.try_get<CareerStore>();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->db_path(), t.app.data_dir() / "quor-career.db");
  EXPECT_TRUE(std::filesystem::exists(t.app.data_dir() / "quor-career.db"));
}

// A damaged file does not stop the start: it is kept aside, a new one is made,
// and the log (open by then) names the kept file.
TEST(CareerSetup, DamagedDatabaseIsKeptAsideAndStartUpGoesOn) {
  vorn::testing::LoggingReset reset;
  vorn::testing::TestApp t;
  vorn::testing::write_text(t.app.data_dir() / "quor-career.db", std::string(8192, 'x'));
  auto result = app::setup_core(t.app, {.start_background_tasks = false});
  ASSERT_TRUE(result) << result.error();
  EXPECT_NE(t.states.try_get<CareerStore>(), nullptr);
  const auto kept = t.app.data_dir() / "quor-career.db.corrupt-20231114-221320";
  EXPECT_EQ(vorn::testing::read_text(kept), std::string(8192, 'x'));
  const auto log = vorn::testing::read_text(t.app.data_dir() / "logs" / "quor.log");
  EXPECT_NE(log.find("kept as " + kept.string()), std::string::npos) << log;
}

// A database that cannot be opened at all still ends the start, with SQLite's text.
TEST(CareerSetup, DatabaseThatCannotOpenFailsStartUp) {
  vorn::testing::LoggingReset reset;
  vorn::testing::TestApp t;
  std::filesystem::create_directories(t.app.data_dir() / "quor-career.db");
  auto result = app::setup_core(t.app, {.start_background_tasks = false});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "unable to open database file (Is a directory)");
  EXPECT_EQ(t.states.try_get<CareerStore>(), nullptr);
}

}  // namespace
}  // namespace vorn::lcu::career_store
