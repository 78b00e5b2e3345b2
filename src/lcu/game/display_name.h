#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vorn::lcu::game {

// "gameName#tagLine" when gameName is a non-empty text and tagLine a text
// (possibly empty), else a non-empty displayName, else none.
std::optional<std::string> display_name_of(const nlohmann::json& summoner);

}  // namespace vorn::lcu::game
