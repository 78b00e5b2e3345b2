#pragma once
// The career commands: get_career, search_summoner, get_match_detail,
// refresh_career and get_career_page. All run as tasks.
#include <memory>

#include "lcu/api/client_source.h"

namespace vorn::host {
class CommandTable;
}
namespace vorn::lcu::state {
class LcuState;
}

namespace vorn::lcu::api {

// A source over the connection in use: each call builds a new client (5 s
// time-out) and reports a failure with the client error's display text.
ClientSource lcu_client_source(std::shared_ptr<const state::LcuState> state);

void register_career_commands(host::CommandTable& table);

}  // namespace vorn::lcu::api
