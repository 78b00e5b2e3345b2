// get_career_cache_status and clear_career_cache: inline commands, run on the
// UI thread, waiting there for the connection mutex.
#include "app/dispatcher.h"
#include "lcu/career_store/internal.h"

namespace vorn::lcu::career_store {

void register_career_store_commands(app::CommandTable& table) {
  table.add("get_career_cache_status", app::Runs::Inline, [](const app::Args& args) -> app::Reply {
    auto store = args.state<CareerStore>("store");
    if (!store) return app::reply_error(store.error());
    return app::reply_from((*store)->cache_status());
  });
  table.add("clear_career_cache", app::Runs::Inline, [](const app::Args& args) -> app::Reply {
    auto store = args.state<CareerStore>("store");
    if (!store) return app::reply_error(store.error());
    return app::reply_from((*store)->clear());
  });
}

}  // namespace vorn::lcu::career_store
