// get_career_page through the built vorn-invoke: set-up, the status round that
// finds the fake League client in /proc, the dispatcher and the command.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "lcu/api/answer_readers.h"
#include "lcu/career_session.h"
#include "lcu/career_store.h"
#include "lcu/league_answers.h"
#include "support/build_paths.h"
#include "support/fake_lcu.h"
#include "support/test_app.h"

namespace vorn::lcu::api::testing {
namespace {

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Exit code and standard output (or, with `errors`, standard error).
std::pair<int, std::string> invoke(const std::vector<std::string>& words, bool errors = false) {
  // Leak reports of the one-shot tool stay out of its output: LeakSanitizer
  // once reported OpenSSL allocations at its exit under heavy parallel load
  // (not reproduced alone). The test binary keeps leak detection.
  std::string command = "VORN_SECRET_BACKEND=file ASAN_OPTIONS=detect_leaks=0 " +
                        quoted((vorn::testing::binary_dir() / "tools" / "vorn-invoke").string());
  for (const auto& w : words) command += " " + quoted(w);
  command += errors ? " 2>&1 >/dev/null" : " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The tool is pointed at this test's fake (--lcu-pid): clients of tests running
// beside this one may be up too.
TEST(CareerInvoke, CareerPageOfTheCurrentSummoner) {
  vorn::testing::TrustTestRoot trust;
  vorn::testing::TempDir dir;
  const auto data = dir.path() / "data";
  std::filesystem::create_directories(data);
  {
    auto store = career_store::CareerStore::open(data);
    ASSERT_TRUE(store) << store.error();
    CareerSummaryDto me;
    me.profile.puuid = kFakePuuid;
    me.profile.display_name = "Fake Player#EUW";
    for (const auto& g : history_of(7)) me.matches.push_back(*parse_history_game(g));
    ASSERT_TRUE((*store)->save_career(me, true));
  }
  vorn::testing::FakeLcu fake;
  const std::string pid = std::to_string(fake.pid());

  auto [code, out] = invoke({"--data-dir", data.string(), "--lcu-pid", pid, "get_career_page",
                             R"({"pageSize":5,"page":2})"});
  ASSERT_EQ(code, 0) << out;
  auto page = nlohmann::json::parse(out);
  EXPECT_EQ(page["profile"]["puuid"], kFakePuuid);
  EXPECT_EQ(page["total"], 7);
  EXPECT_EQ(page["page"], 2);
  EXPECT_EQ(page["matches"].size(), 2u);

  // One read by the status round, one by the page.
  EXPECT_EQ(fake.count("GET", "/lol-summoner/v1/current-summoner"), 2u);

  auto [bad_code, bad_out] = invoke(
      {"--data-dir", data.string(), "--lcu-pid", pid, "refresh_career", R"({"targetPuuid":" "})"},
      true);
  EXPECT_EQ(bad_code, 1);
  EXPECT_EQ(bad_out, "career target missing\n");
}

// refresh_career answers before its sync has read a page; the tool exits only
// once the sync has stored the whole history, as the program would have.
TEST(CareerInvoke, RefreshStoresEveryPageBeforeTheToolExits) {
  vorn::testing::TrustTestRoot trust;
  vorn::testing::TempDir dir;
  const auto data = dir.path() / "data";
  vorn::testing::FakeLcu fake;
  const auto games = history_of(120);
  script_history(fake, kFakePuuid, games);
  // A slow middle page keeps the sync running well past the reply.
  const std::vector<nlohmann::json> middle(games.begin() + 50, games.begin() + 100);
  fake.set_answer("GET", history_path(kFakePuuid) + "?begIndex=50&endIndex=99",
                  {{"status", 200}, {"json", history_answer(middle)}, {"delayMs", 500}});
  const std::vector<std::string> in_data = {"--data-dir", data.string(), "--lcu-pid",
                                            std::to_string(fake.pid())};
  auto with = [&](std::vector<std::string> words) {
    words.insert(words.begin(), in_data.begin(), in_data.end());
    return words;
  };

  // The first page stores the newest games and the player to refresh.
  auto [page_code, page_out] = invoke(with({"get_career_page"}));
  ASSERT_EQ(page_code, 0) << page_out;
  EXPECT_EQ(nlohmann::json::parse(page_out)["total"], 50);

  auto [code, out] =
      invoke(with({"refresh_career", R"({"targetPuuid":")" + std::string(kFakePuuid) + R"("})"}));
  ASSERT_EQ(code, 0) << out;
  EXPECT_EQ(out, "null\n");

  auto store = career_store::CareerStore::open(data);
  ASSERT_TRUE(store) << store.error();
  auto stored = (*store)->query_career_page(kFakePuuid, 1, 50, "all", "all");
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->total, 120);
  auto progress = (*store)->sync_progress(kFakePuuid);
  ASSERT_TRUE(progress) << progress.error();
  EXPECT_TRUE(progress->fully_synced);
  EXPECT_EQ(history_queries(fake, kFakePuuid),
            (std::vector<std::string>{"begIndex=0&endIndex=49", "begIndex=0&endIndex=49",
                                      "begIndex=50&endIndex=99", "begIndex=100&endIndex=149"}));
}

}  // namespace
}  // namespace vorn::lcu::api::testing
