#include "lcu/api/score.h"

#include <algorithm>
#include <cmath>

#include "json/lenient.h"

namespace vorn::lcu::api {

using json::as_number;
using json::member;

namespace {

struct QueueConstants {
  double vision_divisor;
  double cs_divisor;
  double gold_reference;
  double damage_reference;
};

QueueConstants constants_for(std::int64_t queue_id) {
  switch (queue_id) {
    case 450:
      return {0.15, 3, 500, 800};
    case 2400:
      return {0.15, 3, 900, 2200};
    case 1700:
      return {0.2, 2, 600, 1000};
    default:
      return {0.6, 6.5, 450, 700};
  }
}

double number_or_0(const nlohmann::json& stats, std::string_view key) {
  return as_number(member(stats, key)).value_or(0.0);
}

double clamp(double v, double hi) {
  return std::min(std::max(v, 0.0), hi);
}

}  // namespace

double performance_score(std::int64_t queue_id, std::int64_t game_duration, bool win, bool remake,
                         const nlohmann::json& stats) {
  constexpr std::int64_t kMinimumSeconds = 300;
  if (remake || game_duration < kMinimumSeconds) return 0.0;
  // Every step in this order, with true divisions: the stored scores and the
  // award tie-breaks depend on the exact doubles.
  const double minutes = static_cast<double>(game_duration) / 60.0;
  const double kills = number_or_0(stats, "kills");
  const double assists = number_or_0(stats, "assists");
  auto deaths_value = as_number(member(stats, "deaths"));
  const double deaths = deaths_value ? std::max(*deaths_value, 1.0) : 1.0;
  const double damage = number_or_0(stats, "totalDamageDealtToChampions");
  const double gold = number_or_0(stats, "goldEarned");
  const double cs =
      number_or_0(stats, "totalMinionsKilled") + number_or_0(stats, "neutralMinionsKilled");
  const double vision = number_or_0(stats, "visionScore");
  const QueueConstants c = constants_for(queue_id);

  const double kda = clamp((kills + assists * 0.65) / deaths * 0.125, 1.0);
  const double damage_term = clamp((damage / minutes) / c.damage_reference, 2.0);
  const double gold_term = clamp((gold / minutes) / c.gold_reference, 1.8);
  const double farm =
      clamp(std::max((cs / minutes) / c.cs_divisor, (vision / minutes) / c.vision_divisor), 1.6);

  double s = 4.0 + 2.8 * kda;
  s = s + 1.4 * damage_term;
  s = s + gold_term;
  s = s + 0.7 * farm;
  if (win) s = s + 0.6;
  s = std::min(s, 13.0);
  return std::round(s * 10.0) / 10.0;
}

}  // namespace vorn::lcu::api
