// The recommendation task over the Mayhem store's own cache files.
#include <gtest/gtest.h>

#include "modes/aram/mayhem/overlay/loops.h"
#include "modes/aram/mayhem/recommendations/cache_files.h"
#include "modes/aram/mayhem/recommendations/champion_key.h"
#include "modes/aram/mayhem/recommendations/state.h"
#include "support/test_app.h"

namespace vorn::modes::aram::mayhem::overlay {
namespace {

namespace rec = recommendations;

// Joins a store state over the test app's data directory to an overlay state that is active, with
// the key held, for champion 103, the same champion run() asks for. Payloads the task hands over
// are collected in shown.
struct StoreFixture {
  testing::TestApp t;
  std::shared_ptr<rec::MayhemRecommendationState> state;
  std::shared_ptr<MayhemOverlayState> overlay = std::make_shared<MayhemOverlayState>();
  std::vector<MayhemOverlayPayload> shown;

  StoreFixture() {
    // No statistics site configured: every refresh fails at once, with no request.
    state =
        *rec::MayhemRecommendationState::create(t.app.data_dir(), t.clock, t.runtime.stop_token());
    overlay->champion_id = 103;
    overlay->active = true;
    overlay->hotkey_held = true;
  }
  // Call before run(), which looks champion 103 up in this file. The key is written as given, so a
  // test can store one that breaks the key rule. A failed ASSERT leaves just this helper, not the
  // calling test.
  void ranking(std::string key) {
    rec::MayhemRankingDto r;
    r.champions = {{103, std::move(key), "阿狸", 1, 1}};
    r.updated_at = 1;  // however old: the task does not look at the age
    ASSERT_TRUE(rec::write_ranking(rec::ranking_file_path(state->cache_dir()), r));
  }
  void run() {
    auto source = store_source(state);
    recommendation_task(source, overlay, 103, source->ranked_champion(103),
                        [this](MayhemOverlayPayload p) { shown.push_back(std::move(p)); });
  }
};

// Thirty augments are stored and 24 arrive. The record sets no champion name, so the one shown
// comes from the ranking file.
TEST(OverlayStore, CachedFilesGiveTheFirst24) {
  StoreFixture f;
  f.ranking("ahri");
  rec::MayhemChampionRecommendationsDto record;
  record.champion_key = "ahri";
  for (int i = 1; i <= 30; ++i) record.augments.push_back({i, "k", "n", 0, 1.5, 2.5});
  ASSERT_TRUE(rec::write_champion(*rec::champion_file_path(f.state->cache_dir(), "ahri"), record));
  f.run();
  ASSERT_EQ(f.shown.size(), 1u);
  EXPECT_EQ(f.shown[0].augments.size(), 24u);
  EXPECT_EQ(f.shown[0].champion_name, "阿狸");
}

TEST(OverlayStore, AKeyThatBreaksTheRuleNamesNoFile) {
  StoreFixture f;
  f.ranking("../../x");
  f.run();
  ASSERT_EQ(f.shown.size(), 1u);
  EXPECT_EQ(f.shown[0].message, "推荐数据暂时不可用");
  // This path lies outside the cache directory; the run must not have created a file there.
  EXPECT_FALSE(std::filesystem::exists(f.state->cache_dir() / "../../x.json"));
}

}  // namespace
}  // namespace vorn::modes::aram::mayhem::overlay
