#include "modes/aram/mayhem/overlay/payload.h"

#include <nlohmann/json.hpp>

namespace vorn::modes::aram::mayhem::overlay {

void to_json(nlohmann::ordered_json& j, const MayhemOverlayPayload& p) {
  nlohmann::ordered_json augments = nlohmann::ordered_json::array();
  for (const auto& a : p.augments)
    augments.push_back({{"id", a.id},
                        {"key", a.key},
                        {"name", a.name},
                        {"tier", a.tier},
                        {"performance", a.performance},
                        {"popular", a.popular}});
  j = {{"championId", p.champion_id},
       {"championKey", p.champion_key},
       {"championName", p.champion_name},
       {"loading", p.loading},
       {"message", p.message},
       {"augments", std::move(augments)}};
}

}  // namespace vorn::modes::aram::mayhem::overlay
