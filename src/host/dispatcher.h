#pragma once
// The command dispatcher: finds a command by its exact name, runs it inline on
// the calling (UI) thread or as a task on the runtime, and sends exactly one reply.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/args.h"
#include "host/reply.h"

namespace vorn::host {

enum class Runs { Inline, Task };

using Handler = std::function<Reply(const Args&)>;

struct Command {
  std::string name;
  Runs runs;
  Handler handler;
};

class CommandTable {
 public:
  // Adding a name twice replaces nothing: the first entry stays.
  void add(std::string name, Runs runs, Handler handler);
  const Command* find(std::string_view name) const;  // exact, case-sensitive
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Command, std::less<>> commands_;
};

struct Call {
  std::string cmd;
  std::optional<nlohmann::json> args;  // nullopt: the call carried a raw bytes payload
  std::string window = "main";         // label of the calling window
  std::function<void(Reply)> reply;    // receives exactly one reply
};

// Returns true when `call.cmd` is a command of the table (after an inline
// command replied, or once a task command's task was started); false, without
// replying, for any other name.
bool invoke_handler(App& app, const CommandTable& table, Call call);

}  // namespace vorn::host
