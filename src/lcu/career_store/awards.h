#pragma once
// MVP and SVP picks: the best scored player of the winning team and of the
// losing team. Only players with a score above 0 take part.
#include <optional>
#include <vector>

#include "lcu/api/records.h"

namespace vorn::lcu::career_store {

// Ties: more damage to champions, then better (kills + assists) / max(deaths, 1),
// then the earlier participant.
std::optional<api::MatchParticipantDto> pick_mvp(
    const std::vector<api::MatchParticipantDto>& participants);
std::optional<api::MatchParticipantDto> pick_svp(
    const std::vector<api::MatchParticipantDto>& participants);

}  // namespace vorn::lcu::career_store
