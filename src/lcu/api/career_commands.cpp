/*
 * Binds the career command names to the functions that do the work. Each reply function reads its
 * arguments first and the shared state after them, and the first failure becomes the reply, so the
 * order of the reads decides which error a caller sees. The League client is passed on as a
 * source, not a connection: the connection is made only when the called function asks for it. The
 * table built at the end is the sole link between names and functions.
 */
#include "lcu/api/career_commands.h"

#include "host/dispatcher.h"
#include "lcu/api/career_page.h"
#include "lcu/api/career_refresh.h"
#include "lcu/api/career_summary.h"
#include "lcu/api/match_detail.h"
#include "lcu/career_store.h"
#include "lcu/state.h"

#include "util/result.h"

namespace vorn::lcu::api {
namespace {

using career_store::CareerStore;
using state::LcuState;

// Serves both get_career and search_summoner. The name is read only for a search; otherwise it
// stays empty and unused.
host::Reply career_summary_reply(const host::Args& args, bool by_name) {
  std::string name;
  if (by_name) {
    VORN_TRY(n, args.text("name"));
    name = std::move(n);
  }
  VORN_TRY(begin, args.optional_u32("beginIndex"));
  VORN_TRY(end, args.optional_u32("endIndex"));
  VORN_TRY(lcu, args.state<LcuState>("state"));
  const ClientSource client = lcu_client_source(lcu);
  return host::reply_from(by_name ? search_summoner(client, name, begin, end)
                                  : get_career(client, begin, end));
}

host::Reply get_match_detail_reply(const host::Args& args) {
  VORN_TRY(game_id, args.u64("gameId"));
  VORN_TRY(lcu, args.state<LcuState>("state"));
  VORN_TRY(store, args.state<CareerStore>("store"));
  // Without a client the stored copy still serves.
  auto get = lcu_client_source(lcu)();
  // The connection error is dropped on purpose of the type: get_match_detail learns only that
  // there is no client.
  const std::optional<JsonGetter> client =
      get ? std::optional<JsonGetter>(std::move(*get)) : std::nullopt;
  return host::reply_from(get_match_detail(client, *store, game_id));
}

host::Reply refresh_career_reply(const host::Args& args) {
  VORN_TRY(target, args.text("targetPuuid"));
  VORN_TRY(lcu, args.state<LcuState>("state"));
  VORN_TRY(store, args.state<CareerStore>("store"));
  // The store goes along as a shared_ptr, since the sync task can still be using it after this
  // reply is sent.
  return host::reply_from(refresh_career(args.app(), lcu_client_source(lcu), store, target));
}

host::Reply get_career_page_reply(const host::Args& args) {
  CareerPageQuery query;
  VORN_TRY(target, args.optional_text("targetPuuid"));
  VORN_TRY(name, args.optional_text("name"));
  VORN_TRY(page, args.optional_u32("page"));
  VORN_TRY(page_size, args.optional_u32("pageSize"));
  VORN_TRY(queue, args.optional_text("queue"));
  VORN_TRY(result, args.optional_text("result"));
  VORN_TRY(lcu, args.state<LcuState>("state"));
  VORN_TRY(store, args.state<CareerStore>("store"));
  // Absent arguments stay empty in the query; get_career_page fills in the defaults.
  query.target_puuid = std::move(target);
  query.name = std::move(name);
  query.page = page;
  query.page_size = page_size;
  query.queue = std::move(queue);
  query.result = std::move(result);
  return host::reply_from(get_career_page(args.app(), lcu_client_source(lcu), store, query));
}

}  // namespace

// The closure holds its own share of the state, so it may outlive the caller. Nothing is connected
// until it is called.
ClientSource lcu_client_source(std::shared_ptr<const LcuState> state) {
  return [state = std::move(state)]() -> Result<JsonGetter> {
    auto client = state->client();
    if (!client) return std::unexpected(client.error().text());
    // Copies of the getter share this one client and keep it alive, so a background task can carry
    // the getter off after the command has returned.
    auto shared = std::make_shared<const client::LcuClient>(std::move(*client));
    return JsonGetter(
        [shared](const std::string& path, const QueryPairs& query) -> Result<nlohmann::json> {
          auto answer = shared->get_json(path, query);
          // Callers up the chain work with plain texts, so the client's error type ends here.
          if (!answer) return std::unexpected(answer.error().text());
          return std::move(*answer);
        });
  };
}

void register_career_commands(host::CommandTable& table) {
  // Both lambdas lead to the same function and differ only in the flag that asks for a name.
  table.add("get_career", host::Runs::Task,
            [](const host::Args& args) { return career_summary_reply(args, false); });
  table.add("search_summoner", host::Runs::Task,
            [](const host::Args& args) { return career_summary_reply(args, true); });
  table.add("get_match_detail", host::Runs::Task, get_match_detail_reply);
  table.add("refresh_career", host::Runs::Task, refresh_career_reply);
  table.add("get_career_page", host::Runs::Task, get_career_page_reply);
}

}  // namespace vorn::lcu::api
