// get_career_cache_status and clear_career_cache: tasks, since both wait for
// the connection mutex and for SQLite (a vacuum, another process's lock), which
// the UI thread must not.
#include "host/dispatcher.h"
#include "lcu/career_store/internal.h"

namespace vorn::lcu::career_store {

void register_career_store_commands(host::CommandTable& table) {
  table.add("get_career_cache_status", host::Runs::Task, [](const host::Args& args) -> host::Reply {
    auto store = args.state<CareerStore>("store");
    if (!store) return host::reply_error(store.error());
    return host::reply_from((*store)->cache_status());
  });
  table.add("clear_career_cache", host::Runs::Task, [](const host::Args& args) -> host::Reply {
    auto store = args.state<CareerStore>("store");
    if (!store) return host::reply_error(store.error());
    return host::reply_from((*store)->clear());
  });
}

}  // namespace vorn::lcu::career_store
