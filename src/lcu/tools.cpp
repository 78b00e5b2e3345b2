#include "lcu/tools.h"

#include "lcu/career_store.h"
#include "lcu/config.h"
#include "lcu/state.h"
#include "lcu/tools/asset_catalog.h"
#include "lcu/tools/champion_list.h"
#include "lcu/tools/client_tools.h"
#include "lcu/tools/practice_lobby.h"

namespace vorn::lcu::tools {
namespace {

using career_store::CareerStore;
using state::LcuState;

CatalogCall catalog_call(const host::Args& args) {
  return CatalogCall{args.app().data_dir(), args.app().clock(), mirror_from_env()};
}

host::Reply list_champions_reply(const host::Args& args) {
  VORN_TRY(store, args.state<CareerStore>("store"));
  VORN_TRY(entries, list_champions(catalog_call(args), *store));
  return champions_json_body(entries);
}

host::Handler asset_catalog_handler(Catalog kind) {
  return [kind](const host::Args& args) -> host::Reply {
    VORN_TRY(store, args.state<CareerStore>("store"));
    VORN_TRY(entries, load_asset_catalog(catalog_call(args), *store, kind));
    return catalog_json_body(entries);
  };
}

Result<ClientFactory> connect_of(const host::Args& args) {
  VORN_TRY(lcu, args.state<LcuState>("lcu"));
  return lcu_client_factory(std::move(lcu));
}

host::Reply set_availability_reply(const host::Args& args) {
  VORN_TRY(availability, args.text("availability"));
  VORN_TRY(connect, connect_of(args));
  return host::reply_from(set_availability(connect, availability));
}

host::Reply set_status_message_reply(const host::Args& args) {
  VORN_TRY(message, args.text("message"));
  VORN_TRY(connect, connect_of(args));
  return host::reply_from(set_status_message(connect, message));
}

host::Reply remove_challenge_tokens_reply(const host::Args& args) {
  VORN_TRY(connect, connect_of(args));
  return host::reply_from(remove_challenge_tokens(connect));
}

host::Handler post_action_handler(std::string_view path) {
  return [path](const host::Args& args) -> host::Reply {
    VORN_TRY(connect, connect_of(args));
    return host::reply_from(post_action(connect, path));
  };
}

host::Reply create_practice_lobby_reply(const host::Args& args) {
  VORN_TRY(connect, connect_of(args));
  VORN_TRY(config, args.state<config::ConfigState>("config"));
  auto settings = [&config] {
    auto aux = config->aux_config();
    return LobbySettings{std::move(aux.lobby_name), std::move(aux.lobby_password)};
  };
  VORN_TRY(answer, create_practice_lobby(connect, settings));
  return host::reply_json(nlohmann::ordered_json(answer));
}

}  // namespace

void register_tools_commands(host::CommandTable& table) {
  table.add("list_champions", host::Runs::Task, list_champions_reply);
  table.add("list_items", host::Runs::Task, asset_catalog_handler(Catalog::Items));
  table.add("list_summoner_spells", host::Runs::Task,
            asset_catalog_handler(Catalog::SummonerSpells));
  table.add("tool_set_availability", host::Runs::Task, set_availability_reply);
  table.add("tool_set_status_message", host::Runs::Task, set_status_message_reply);
  table.add("tool_remove_challenge_tokens", host::Runs::Task, remove_challenge_tokens_reply);
  table.add("tool_reconnect", host::Runs::Task, post_action_handler(kReconnectPath));
  table.add("tool_play_again", host::Runs::Task, post_action_handler(kPlayAgainPath));
  table.add("tool_restart_ux", host::Runs::Task, post_action_handler(kRestartUxPath));
  table.add("tool_create_practice_lobby", host::Runs::Task, create_practice_lobby_reply);
}

}  // namespace vorn::lcu::tools
