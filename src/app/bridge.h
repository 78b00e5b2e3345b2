#pragma once
// The native side of the page's command bridge. The page posts the JSON text
// {id, cmd, args}; every message gets exactly one reply text, either
// {"id":ID,"ok":true,"data":RESULT} with the command's compact JSON spliced in
// as it is (so its key order survives), or {"id":ID,"ok":false,"error":TEXT}.
#include <functional>
#include <string>
#include <string_view>

#include "host/app.h"
#include "host/dispatcher.h"

namespace vorn::app {

// Handles one message from the window `label`. `respond` is called exactly
// once, possibly later and on a worker thread (for task commands).
void handle_bridge_message(host::App& app, const host::CommandTable& table, std::string_view label,
                           std::string_view text, std::function<void(std::string)> respond);

// The reply texts, exposed for the shell's own refusals.
std::string bridge_ok(const nlohmann::json& id, std::string_view data_json);
std::string bridge_error(const nlohmann::json& id, std::string_view error);

}  // namespace vorn::app
