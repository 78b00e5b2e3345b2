// Task commands start at once whatever other tasks wait for: sixteen image
// downloads from a mirror that never answers (eight in transfer, eight waiting
// for a download permit) leave the connection status command unaffected.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/command_table.h"
#include "asset_cache.h"
#include "host/dispatcher.h"
#include "lcu/state.h"
#include "support/stall_server.h"
#include "support/test_app.h"

namespace vorn::app {
namespace {

using namespace std::chrono_literals;

TEST(TaskCommands, StartWhileSixteenDownloadsStall) {
  testing::TestApp t;
  testing::StallServer mirror;
  t.states.manage(
      *asset_cache::AssetCache::create(asset_cache::Settings{"127.0.0.1", "localhost", true}));
  t.states.manage(std::make_shared<lcu::state::LcuState>());
  const auto table = build_command_table();

  std::vector<std::future<host::Reply>> downloads;
  for (int id = 1; id <= 16; ++id)
    downloads.push_back(
        testing::invoke_async(t, table, "cache_asset_image",
                              {{"kind", "champion"},
                               {"assetId", id},
                               {"remoteUrl", mirror.url("/img/" + std::to_string(id) + ".png")}}));
  while (mirror.accepted() < static_cast<std::size_t>(asset_cache::kDownloadPermits))
    std::this_thread::sleep_for(1ms);

  auto status = testing::invoke_async(t, table, "get_lcu_status", nlohmann::json::object());
  // Bounded only so that a fault fails instead of hanging: the command ran, or
  // it waits until the stalled transfers give up.
  ASSERT_EQ(status.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(
      status.get().value(),
      R"({"connected":false,"pid":null,"port":null,"platform":null,"summonerName":null,"error":null})");

  mirror.close();  // the stalled transfers fail now
  for (auto& d : downloads) EXPECT_FALSE(d.get());
}

}  // namespace
}  // namespace vorn::app
