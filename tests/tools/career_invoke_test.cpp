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

// vorn-invoke reads the whole process table, so it may pick the fake of a test
// running beside this one (in this or another checkout), whose certificate
// comes from another test root: it then finds no client and serves the stored
// current player. With this test's fake it reads the same current summoner
// from the client. The page is the same either way.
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

  auto [code, out] =
      invoke({"--data-dir", data.string(), "get_career_page", R"({"pageSize":5,"page":2})"});
  ASSERT_EQ(code, 0) << out;
  auto page = nlohmann::json::parse(out);
  EXPECT_EQ(page["profile"]["puuid"], kFakePuuid);
  EXPECT_EQ(page["total"], 7);
  EXPECT_EQ(page["page"], 2);
  EXPECT_EQ(page["matches"].size(), 2u);

  // With this test's fake: one read by the status round, one by the page.
  const auto reads = fake.count("GET", "/lol-summoner/v1/current-summoner");
  EXPECT_TRUE(reads == 0 || reads == 2) << reads;

  auto [bad_code, bad_out] =
      invoke({"--data-dir", data.string(), "refresh_career", R"({"targetPuuid":" "})"}, true);
  EXPECT_EQ(bad_code, 1);
  EXPECT_EQ(bad_out, "career target missing\n");
}

}  // namespace
}  // namespace vorn::lcu::api::testing
