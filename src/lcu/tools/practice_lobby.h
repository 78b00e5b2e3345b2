#pragma once
// A Practice Tool lobby on Summoner's Rift, named and protected with the
// user's practice-lobby settings.
//
// The password goes into the lobby request body and nowhere else: not into a
// log line, not into an error text (the client's own answer text is scrubbed
// of it), not into a reply of this command's own.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

#include "lcu/tools/client_tools.h"

namespace vorn::lcu::tools {

struct LobbySettings {
  std::string name;
  std::string password;
};
// Read once, after the phase check, so a change stored before then applies.
using LobbySettingsSource = std::function<LobbySettings()>;

// The lobby request body; serialised with its keys in ascending byte order.
nlohmann::json practice_lobby_body(std::string_view name, std::string_view password);

// The client's answer to the lobby creation (null for an empty answer), or
// "LCU not connected" / the builder's text, the phase read's LcuError text,
// "[practice_phase] " + phase, "[practice_create] " + the LcuError text.
Result<nlohmann::json> create_practice_lobby(const ClientFactory& connect,
                                             const LobbySettingsSource& settings);

}  // namespace vorn::lcu::tools
