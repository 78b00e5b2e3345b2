// get_career_cache_status and clear_career_cache: inline commands, run on the
// UI thread, waiting there for the connection mutex.
#include "host/dispatcher.h"
#include "lcu/career_store/internal.h"

namespace vorn::lcu::career_store {

void register_career_store_commands(host::CommandTable& table) {
  table.add("get_career_cache_status", host::Runs::Inline,
            [](const host::Args& args) -> host::Reply {
              auto store = args.state<CareerStore>("store");
              if (!store) return host::reply_error(store.error());
              return host::reply_from((*store)->cache_status());
            });
  table.add("clear_career_cache", host::Runs::Inline, [](const host::Args& args) -> host::Reply {
    auto store = args.state<CareerStore>("store");
    if (!store) return host::reply_error(store.error());
    return host::reply_from((*store)->clear());
  });
}

}  // namespace vorn::lcu::career_store
