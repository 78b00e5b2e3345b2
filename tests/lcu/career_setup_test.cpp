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

TEST(CareerSetup, CorruptDatabaseFailsStartUpBeforeTheLog) {
  vorn::testing::LoggingReset reset;
  vorn::testing::TestApp t;
  vorn::testing::write_text(t.app.data_dir() / "quor-career.db", std::string(8192, 'x'));
  auto result = app::setup_core(t.app, {.start_background_tasks = false});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "file is not a database");
  EXPECT_EQ(t.states.try_get<CareerStore>(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(t.app.data_dir() / "logs" / "quor.log"));
}

}  // namespace
}  // namespace vorn::lcu::career_store
