#include "host/dispatcher.h"

#include <exception>
#include <memory>
#include <utility>

#include "json/compact.h"
#include "logging/log.h"
#include "util/system_error.h"

namespace vorn::host {

void CommandTable::add(std::string name, Runs runs, Handler handler) {
  auto key = name;
  commands_.try_emplace(std::move(key), Command{std::move(name), runs, std::move(handler)});
}

const Command* CommandTable::find(std::string_view name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, _] : commands_) out.push_back(name);
  return out;
}

namespace {

Reply run_guarded(const Command& command, const Args& args) {
  try {
    return command.handler(args);
  } catch (const std::exception& e) {
    std::string text = util::exception_text(e);
    VORN_LOG_ERROR("VORN", "command {} failed: {}", command.name, text);
    return std::unexpected(std::move(text));
  } catch (...) {
    return std::unexpected(std::string("command failed"));
  }
}

}  // namespace

bool invoke_handler(App& app, const CommandTable& table, Call call) {
  const Command* command = table.find(call.cmd);
  if (!command) return false;
  if (command->runs == Runs::Inline) {
    const nlohmann::json* object = call.args ? &*call.args : nullptr;
    Args args(command->name, object, app, call.window);
    auto reply = run_guarded(*command, args);
    if (call.reply) call.reply(std::move(reply));
    return true;
  }
  auto owned = std::make_shared<Call>(std::move(call));
  app.runtime().spawn([&app, command, owned] {
    const nlohmann::json* object = owned->args ? &*owned->args : nullptr;
    Args args(command->name, object, app, owned->window);
    auto reply = run_guarded(*command, args);
    if (owned->reply) owned->reply(std::move(reply));
  });
  return true;
}

Reply reply_json(const nlohmann::ordered_json& value) {
  return json::compact_text_checked(value);
}

}  // namespace vorn::host
