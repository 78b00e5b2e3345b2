#include "lcu/tools/client_tools.h"

#include <nlohmann/json.hpp>

#include "lcu/state.h"
#include "util/utf8.h"

namespace vorn::lcu::tools {
namespace {

constexpr std::string_view kChatMePath = "/lol-chat/v1/me";
constexpr std::string_view kPreferencesPath = "/lol-challenges/v1/update-player-preferences/";

Result<void> put_chat_me(const ClientFactory& connect, const nlohmann::json& body) {
  VORN_TRY(client, connect());
  if (auto r = client.put_json(kChatMePath, body); !r) return error::failure(r.error());
  return {};
}

// The value at /lol/bannerIdSelected whatever its type, or null when absent.
nlohmann::json selected_banner(const nlohmann::json& me) {
  if (!me.is_object()) return nullptr;
  auto lol = me.find("lol");
  if (lol == me.end() || !lol->is_object()) return nullptr;
  auto banner = lol->find("bannerIdSelected");
  if (banner == lol->end()) return nullptr;
  return *banner;
}

}  // namespace

Result<client::LcuClient> lcu_client(const state::LcuState& lcu, client::RetrySleep sleep) {
  auto connection = lcu.connection();
  if (!connection) return std::unexpected(std::string("LCU not connected"));
  return client::LcuClient::create(connection->port, connection->auth_token, kToolTimeoutSeconds,
                                   std::move(sleep));
}

ClientFactory lcu_client_factory(std::shared_ptr<const state::LcuState> lcu) {
  return [lcu = std::move(lcu)] { return lcu_client(*lcu); };
}

Result<void> set_availability(const ClientFactory& connect, std::string_view availability) {
  if (availability != "chat" && availability != "away" && availability != "offline") {
    return std::unexpected(std::string("availability must be chat, away, or offline"));
  }
  return put_chat_me(connect, nlohmann::json{{"availability", availability}});
}

Result<void> set_status_message(const ClientFactory& connect, std::string_view message) {
  if (util::utf8::count_scalars(message) > kMaxStatusMessageChars) {
    return std::unexpected(std::string("status message is too long"));
  }
  return put_chat_me(connect, nlohmann::json{{"statusMessage", message}});
}

Result<void> remove_challenge_tokens(const ClientFactory& connect) {
  VORN_TRY(client, connect());
  auto me = client.get_json(kChatMePath);
  if (!me) return error::failure(me.error());
  // nlohmann::json keeps its keys sorted: "bannerAccent" goes before "challengeIds".
  nlohmann::json body = {{"bannerAccent", selected_banner(*me)},
                         {"challengeIds", nlohmann::json::array()}};
  if (auto r = client.post_json(kPreferencesPath, body); !r) return error::failure(r.error());
  return {};
}

Result<void> post_action(const ClientFactory& connect, std::string_view path) {
  VORN_TRY(client, connect());
  if (auto r = client.post(path); !r) return error::failure(r.error());
  return {};
}

}  // namespace vorn::lcu::tools
