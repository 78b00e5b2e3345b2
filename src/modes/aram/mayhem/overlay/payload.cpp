/*
 * Adapts the Mayhem recommendation store to the interface the overlay's loops and task use.
 * Lookups, file reads and refreshes are forwarded to the store's own functions, and the records
 * they give are reduced to the champions or augments the overlay needs.
 */
#include "modes/aram/mayhem/overlay/payload.h"

#include "modes/aram/mayhem/recommendations/cache_files.h"
#include "modes/aram/mayhem/recommendations/champion_key.h"
#include "modes/aram/mayhem/recommendations/state.h"
#include "modes/aram/mayhem/recommendations/store.h"

namespace vorn::modes::aram::mayhem::overlay {

namespace rec = recommendations;

namespace {

class StoreSource final : public RecommendationSource {
 public:
  explicit StoreSource(std::shared_ptr<rec::MayhemRecommendationState> state)
      : state_(std::move(state)) {}

  std::optional<RankedChampion> ranked_champion(std::int64_t champion_id) override {
    return state_->ranked_champion(champion_id);
  }
  // Reads the ranking file from the cache folder, whereas ranked_champion asks the state object.
  Result<std::vector<RankedChampion>> read_ranking() override {
    VORN_TRY(ranking, rec::read_ranking(rec::ranking_file_path(state_->cache_dir())));
    return std::move(ranking.champions);
  }
  Result<std::vector<RankedChampion>> refresh_ranking() override {
    VORN_TRY(ranking, rec::refresh_ranking(*state_));
    return std::move(ranking.champions);
  }
  // Only builds the path from the cache folder and the key; read_champion then takes that path,
  // while refresh_champion goes by the key.
  Result<std::filesystem::path> champion_path(const std::string& key) override {
    return rec::champion_file_path(state_->cache_dir(), key);
  }
  Result<std::vector<OverlayAugment>> read_champion(const std::filesystem::path& file) override {
    VORN_TRY(record, rec::read_champion(file));
    return std::move(record.augments);
  }
  Result<std::vector<OverlayAugment>> refresh_champion(const std::string& key) override {
    VORN_TRY(record, rec::refresh_champion(*state_, key));
    return std::move(record.augments);
  }

 private:
  // Shared ownership keeps the store alive for as long as a loop or task holds this source.
  std::shared_ptr<rec::MayhemRecommendationState> state_;
};

}  // namespace

std::shared_ptr<RecommendationSource> store_source(
    std::shared_ptr<rec::MayhemRecommendationState> state) {
  // A null state gives a null source, not one that fails on use; the loops test for it and go on
  // without ranking entries.
  if (!state) return nullptr;
  return std::make_shared<StoreSource>(std::move(state));
}

}  // namespace vorn::modes::aram::mayhem::overlay
