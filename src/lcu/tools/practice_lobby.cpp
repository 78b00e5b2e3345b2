#include "lcu/tools/practice_lobby.h"

#include "lcu/error.h"
#include "util/scrub.h"

namespace vorn::lcu::tools {
namespace {

constexpr std::string_view kPhasePath = "/lol-gameflow/v1/gameflow-phase";
constexpr std::string_view kLobbyPath = "/lol-lobby/v2/lobby";

// The error's display text with `secret` masked in its detail alone. The
// League client's answer can echo the request, and a parser's message quotes
// the answer, so the detail may carry the password; the fixed code and prefix
// before it never do and stay as they are, whatever the password.
std::string safe_text(const error::LcuError& e, std::string_view secret) {
  const std::string text = e.text();
  const std::string& detail = e.detail();
  if (!text.ends_with(detail)) return util::scrub_secret(text, secret);
  const std::size_t fixed = text.size() - detail.size();
  return text.substr(0, fixed) + util::scrub_secret(detail, secret);
}

}  // namespace

nlohmann::json practice_lobby_body(std::string_view name, std::string_view password) {
  nlohmann::json configuration = {
      {"gameMode", "PRACTICETOOL"},
      {"gameMutator", ""},
      {"gameServerRegion", ""},
      {"mapId", 11},
      {"mutators", {{"id", 1}}},
      {"spectatorPolicy", "AllAllowed"},
      {"teamSize", 5},
  };
  nlohmann::json lobby = {
      {"configuration", std::move(configuration)},
      {"lobbyName", name},
      {"lobbyPassword", password},
  };
  return nlohmann::json{{"customGameLobby", std::move(lobby)}, {"isCustom", true}};
}

Result<nlohmann::json> create_practice_lobby(const ClientFactory& connect,
                                             const LobbySettingsSource& settings) {
  VORN_TRY(client, connect());
  auto answer = client.get_json(kPhasePath);
  if (!answer) return std::unexpected(answer.error().text());
  // Only a text names a phase; null, a number or an object counts as "None".
  const std::string phase = answer->is_string() ? answer->get<std::string>() : "None";
  if (phase != "None" && phase != "Lobby") return std::unexpected("[practice_phase] " + phase);

  const LobbySettings lobby = settings();
  auto created = client.post_json(kLobbyPath, practice_lobby_body(lobby.name, lobby.password));
  if (!created) {
    return std::unexpected("[practice_create] " + safe_text(created.error(), lobby.password));
  }
  return std::move(*created);
}

}  // namespace vorn::lcu::tools
