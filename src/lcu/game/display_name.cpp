#include "lcu/game/display_name.h"

namespace vorn::lcu::game {

std::optional<std::string> display_name_of(const nlohmann::json& s) {
  if (!s.is_object()) return std::nullopt;
  auto text = [&](const char* key) -> const std::string* {
    auto it = s.find(key);
    return it != s.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  const std::string* game_name = text("gameName");
  const std::string* tag = text("tagLine");
  if (game_name && !game_name->empty() && tag) return *game_name + "#" + *tag;
  const std::string* display = text("displayName");
  if (display && !display->empty()) return *display;
  return std::nullopt;
}

}  // namespace vorn::lcu::game
