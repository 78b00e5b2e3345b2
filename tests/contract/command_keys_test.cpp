// Every command the interface wraps (ui/tests/contract/commands.json, written by the
// interface's tests from ui/src/services/commands.ts and each feature's commands.ts) is
// in the program's command table, and its handler reads every argument key the wrapper
// sends; or the command stands in ui/tests/contract/commands-not-built.txt, and then it
// must not be in the table yet (a command that lands leaves the list in the same change).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/args.h"
#include "host/args_keys.h"
#include "support/contract_app.h"

namespace vorn::testing {
namespace {

std::set<std::string> not_built() {
  std::set<std::string> out;
  std::istringstream in(read_text(contract_dir() / "commands-not-built.txt"));
  for (std::string line; std::getline(in, line);) {
    line.erase(0, line.find_first_not_of(" \t"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (!line.empty() && line[0] != '#') out.insert(line);
  }
  return out;
}

TEST(InterfaceContract, EveryWrappedCommandIsBuiltOrListedAsNotBuilt) {
  const auto wrapped =
      nlohmann::json::parse(read_text(contract_dir() / "commands.json"), nullptr, false);
  ASSERT_TRUE(wrapped.is_object() && wrapped["commands"].is_array())
      << "commands.json is missing or not a record with a commands list";
  const auto pending = not_built();
  ContractApp app;
  std::set<std::string> seen;
  for (const auto& command : wrapped["commands"]) {
    const std::string name = command["name"].get<std::string>();
    SCOPED_TRACE(name);
    seen.insert(name);
    const host::Command* built = app.table.find(name);
    if (pending.contains(name)) {
      EXPECT_EQ(built, nullptr) << name << " is built now: remove it from commands-not-built.txt";
      continue;
    }
    if (!built) {
      ADD_FAILURE() << name << " is wrapped by the interface but not in the command table "
                    << "(list it in commands-not-built.txt until it is built)";
      continue;
    }
    // The handler itself, on this thread, with a sample value of the wrapper's type for
    // every key: a key it never looks up is one the interface sends in vain. Commands
    // without keys are not run (open_logs_dir would open a file browser).
    const nlohmann::json& args = command["args"];
    if (args.empty()) continue;
    std::vector<std::string> read;
    host::Args reader(name, &args, app.t.app);
    host::record_arg_keys(&read);
    const auto reply = built->handler(reader);
    host::record_arg_keys(nullptr);
    for (const auto& [key, _] : args.items())
      EXPECT_NE(std::find(read.begin(), read.end(), key), read.end())
          << name << " does not read the key " << key
          << " the interface sends (reply: " << (reply ? *reply : reply.error()) << ")";
  }
  for (const auto& name : pending)
    EXPECT_TRUE(seen.contains(name))
        << name << " in commands-not-built.txt is not wrapped by the interface";
}

}  // namespace
}  // namespace vorn::testing
