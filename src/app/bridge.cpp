/*
 * Turns one message text from a page into a command call and its reply text. Malformed messages
 * are answered at once, names with the plugin prefix go straight to the shell's window operations,
 * and the rest go through the command table, whose reply may come later through a callback.
 */
#include "app/bridge.h"

#include <memory>

#include "json/parse.h"
#include "util/result.h"

namespace vorn::app {

// data_json is spliced in unchecked, so the caller must pass one complete JSON value, such as the
// "null" used for window operations.
std::string bridge_ok(const nlohmann::json& id, std::string_view data_json) {
  std::string out = "{\"id\":";
  out += id.dump();
  out += ",\"ok\":true,\"data\":";
  out += data_json;
  out += '}';
  return out;
}

std::string bridge_error(const nlohmann::json& id, std::string_view error) {
  nlohmann::ordered_json j;
  j["id"] = id;
  j["ok"] = false;
  j["error"] = std::string(error);
  // The replace handler puts U+FFFD in place of invalid UTF-8 in the error text; the default
  // handler would throw instead, and no reply would go out.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

Result<void> window_operation(host::Shell& shell, std::string_view cmd, std::string_view label,
                              bool& known) {
  // Set first and cleared only when no name matches, so the caller can tell an unknown operation
  // from a known one that the shell failed to carry out.
  known = true;
  if (cmd == "plugin:window|close") return shell.close_window(label);
  if (cmd == "plugin:window|hide") return shell.hide_window(label);
  if (cmd == "plugin:window|set_focus") return shell.focus_window(label);
  if (cmd == "plugin:window|show") return shell.show_window(label);
  if (cmd == "plugin:window|unminimize") return shell.unminimize_window(label);
  known = false;
  return {};
}

}  // namespace

void handle_bridge_message(host::App& app, const host::CommandTable& table, std::string_view label,
                           std::string_view text, std::function<void(std::string)> respond) {
  auto parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) {
    respond(bridge_error(nullptr, "invalid call message: not a JSON object"));
    return;
  }
  nlohmann::json& message = *parsed;
  // A message without an id is still handled, and its reply carries a null id.
  nlohmann::json id = message.contains("id") ? message["id"] : nlohmann::json(nullptr);
  auto cmd_it = message.find("cmd");
  if (cmd_it == message.end() || !cmd_it->is_string()) {
    respond(bridge_error(id, "invalid call message: cmd must be a text"));
    return;
  }
  std::string cmd = cmd_it->get<std::string>();
  // Missing and null args both leave this empty object, so a handler receives an object either
  // way.
  nlohmann::json args = nlohmann::json::object();
  if (auto a = message.find("args"); a != message.end() && !a->is_null()) {
    if (!a->is_object()) {
      respond(bridge_error(id, "invalid call message: args must be an object"));
      return;
    }
    args = *a;
  }

  if (std::string_view(cmd).starts_with(kPluginPrefix)) {
    bool known = false;
    auto result = window_operation(app.shell(), cmd, label, known);
    if (!known) {
      respond(bridge_error(id, "Command " + cmd + " not allowed by ACL"));
    } else if (!result) {
      respond(bridge_error(id, result.error()));
    } else {
      respond(bridge_ok(id, "null"));
    }
    return;
  }

  // The reply may come from a worker thread; `respond` is shared so that the
  // not-handled path below can still answer when the dispatcher did not.
  auto shared_respond = std::make_shared<std::function<void(std::string)>>(std::move(respond));
  // The callback holds its own copy of id, and label is copied into a string, because both locals
  // may be gone when a worker thread replies. cmd is copied rather than moved because the
  // not-found text below still needs it.
  host::Call call{cmd, std::move(args), std::string(label),
                  [id, shared_respond](host::Reply reply) {
                    if (reply)
                      (*shared_respond)(bridge_ok(id, *reply));
                    else
                      (*shared_respond)(bridge_error(id, reply.error()));
                  }};
  if (!host::invoke_handler(app, table, std::move(call)))
    (*shared_respond)(bridge_error(id, "command " + cmd + " not found"));
}

}  // namespace vorn::app
