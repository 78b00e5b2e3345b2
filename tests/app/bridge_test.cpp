/*
 * Passes raw JSON call messages to handle_bridge_message and compares the replies as exact text,
 * so key order and error wording are part of what is tested. send() waits for the reply and then
 * for an idle runtime, which lets the same checks serve Inline and Task commands. test_table()
 * adds commands with known outcomes to the real table. The cases cover malformed messages, the
 * nesting limit, window operations tied to the calling label, and the reading of -0.
 */
#include "app/bridge.h"

#include <gtest/gtest.h>

#include <future>

#include "app/command_table.h"
#include "support/deep_json.h"
#include "support/test_app.h"

namespace vorn::app {
namespace {

// Blocks until the reply arrives, so a message that is never answered shows as a hanging test. The
// reply callback refers to locals of this function, which is one more reason to wait for the
// runtime before returning.
std::string send(testing::TestApp& t, const host::CommandTable& table, std::string_view text,
                 std::string_view label = "main") {
  std::promise<std::string> reply;
  auto future = reply.get_future();
  int calls = 0;
  handle_bridge_message(t.app, table, label, text, [&](std::string r) {
    // Counted before the promise is set: a second set_value throws, and the count would otherwise
    // miss that reply.
    ++calls;
    reply.set_value(std::move(r));
  });
  auto out = future.get();
  t.runtime.wait_idle();  // every task finished: a second reply would show now
  EXPECT_EQ(calls, 1) << text;
  return out;
}

host::CommandTable test_table() {
  host::CommandTable table = build_command_table();
  // The keys are deliberately not in alphabetical order: a reply that passed through a JSON type
  // with sorted keys would come back with alpha first.
  table.add("ordered", host::Runs::Task, [](const host::Args&) {
    return host::reply_json(nlohmann::ordered_json{{"zeta", 1}, {"alpha", 2}});
  });
  table.add("fails", host::Runs::Task,
            [](const host::Args&) { return host::reply_error("it broke"); });
  // The return type is spelled out because the body returns nothing from which a Reply could be
  // deduced.
  table.add("throws", host::Runs::Inline,
            [](const host::Args&) -> host::Reply { throw std::runtime_error("thrown"); });
  // Returns the label given to handle_bridge_message, so a test can see which window a command
  // believes it was called from.
  table.add("echo_label", host::Runs::Inline, [](const host::Args& a) {
    return host::reply_json(nlohmann::ordered_json(a.window()));
  });
  return table;
}

// The id is echoed with its own type, number or text, as soon as the message is a JSON object,
// even if cmd or args are then refused. When no object can be read there is no id to echo, and the
// reply carries null.
TEST(Bridge, EveryMessageSettlesWithItsReply) {
  struct Case {
    const char* name;
    const char* message;
    const char* want;
  } cases[] = {
      {"app info keeps its key order", R"({"id":1,"cmd":"get_app_info","args":{}})",
       R"({"id":1,"ok":true,"data":{"name":"沃恩助手","version":"0.1.0"}})"},
      {"task reply spliced as is", R"({"id":2,"cmd":"ordered","args":{}})",
       R"({"id":2,"ok":true,"data":{"zeta":1,"alpha":2}})"},
      {"args may be absent", R"({"id":3,"cmd":"get_app_info"})",
       R"({"id":3,"ok":true,"data":{"name":"沃恩助手","version":"0.1.0"}})"},
      {"command error", R"({"id":4,"cmd":"fails","args":{}})",
       R"({"id":4,"ok":false,"error":"it broke"})"},
      {"command throws", R"({"id":5,"cmd":"throws","args":{}})",
       R"({"id":5,"ok":false,"error":"thrown"})"},
      {"unknown command", R"({"id":6,"cmd":"nope","args":{}})",
       R"({"id":6,"ok":false,"error":"command nope not found"})"},
      {"string id echoed", R"({"id":"a7","cmd":"nope"})",
       R"({"id":"a7","ok":false,"error":"command nope not found"})"},
      {"not JSON", "{oops",
       R"({"id":null,"ok":false,"error":"invalid call message: not a JSON object"})"},
      {"not an object", "[1,2]",
       R"({"id":null,"ok":false,"error":"invalid call message: not a JSON object"})"},
      {"cmd missing", R"({"id":8})",
       R"({"id":8,"ok":false,"error":"invalid call message: cmd must be a text"})"},
      {"cmd not a text", R"({"id":9,"cmd":5})",
       R"({"id":9,"ok":false,"error":"invalid call message: cmd must be a text"})"},
      {"args not an object", R"({"id":10,"cmd":"get_app_info","args":"x"})",
       R"({"id":10,"ok":false,"error":"invalid call message: args must be an object"})"},
      {"window op outside the rules", R"({"id":11,"cmd":"plugin:window|set_size","args":{}})",
       R"({"id":11,"ok":false,"error":"Command plugin:window|set_size not allowed by ACL"})"},
      {"event op refused too", R"({"id":12,"cmd":"plugin:event|listen","args":{}})",
       R"({"id":12,"ok":false,"error":"Command plugin:event|listen not allowed by ACL"})"},
      {"allowed window op", R"({"id":13,"cmd":"plugin:window|unminimize","args":{}})",
       R"({"id":13,"ok":true,"data":null})"},
  };
  for (const auto& c : cases) {
    // A new app for each case keeps the effect of one command, such as the window operation, out
    // of the next.
    testing::TestApp t;
    auto table = test_table();
    EXPECT_EQ(send(t, table, c.message), c.want) << c.name;
  }
}

// The message object and "args" are two levels: 125 arrays inside make 127,
// the deepest message read.
TEST(Bridge, MessagesNested128LevelsOrMoreAreNoCallMessage) {
  // With 126 arrays the count is 126 + 2 = 128 and the message is refused. Its id is 1, yet the
  // expected reply has a null id, because the message is rejected as a whole before any field is
  // used.
  const auto message = [](std::size_t arrays) {
    return R"({"id":1,"cmd":"get_app_info","args":{"x":)" + testing::nested_arrays(arrays) + "}}";
  };
  struct Case {
    const char* name;
    std::string message;
    const char* want;
  };
  const Case cases[] = {
      {"127 levels", message(125),
       R"({"id":1,"ok":true,"data":{"name":"沃恩助手","version":"0.1.0"}})"},
      {"128 levels", message(126),
       R"({"id":null,"ok":false,"error":"invalid call message: not a JSON object"})"},
      {"100,000 levels", message(testing::kDeep),
       R"({"id":null,"ok":false,"error":"invalid call message: not a JSON object"})"},
  };
  testing::TestApp t;
  auto table = test_table();
  for (const auto& c : cases) EXPECT_EQ(send(t, table, c.message), c.want) << c.name;
}

// The cases share one app and their order matters: hide comes first so that show has something to
// undo. set_focus then starts from a visible window and shows only that focusing leaves it
// visible. The overlay must read as not visible throughout, which would fail if show acted on it
// instead of on the caller.
TEST(Bridge, WindowOperationsActOnTheCallingWindow) {
  struct Case {
    const char* cmd;
    bool main_visible_after;
  } cases[] = {
      {"plugin:window|hide", false},
      {"plugin:window|show", true},
      {"plugin:window|set_focus", true},
  };
  testing::TestApp t;
  t.shell.add_window("mayhem-overlay", false);
  auto table = test_table();
  for (const auto& c : cases) {
    std::string msg = std::string(R"({"id":1,"cmd":")") + c.cmd + R"(","args":{}})";
    // The reply is ignored and nothing is waited for. The visibility checks that follow therefore
    // need the window operation to be finished when this call returns.
    handle_bridge_message(t.app, table, "main", msg, [](std::string) {});
    EXPECT_EQ(t.shell.window_visible("main"), c.main_visible_after) << c.cmd;
    EXPECT_EQ(t.shell.window_visible("mayhem-overlay"), false) << c.cmd;
  }
  // The overlay calls own commands as the main window does, under its own label.
  EXPECT_EQ(send(t, table, R"({"id":2,"cmd":"echo_label"})", "mayhem-overlay"),
            R"({"id":2,"ok":true,"data":"mayhem-overlay"})");
}

// -0 is no integer: as an argument it is a floating-point value, refused for
// every integer kind, never read as 0.
TEST(Bridge, MinusZeroIsNoIntegerArgument) {
  host::CommandTable table;
  // Each read has two layers: the outer result fails on a wrong type, and the inner optional is
  // empty when the argument is absent. The first failure ends the command, so each refusal case
  // passes a single argument.
  table.add("numbers", host::Runs::Inline, [](const host::Args& a) -> host::Reply {
    auto pid = a.optional_u32("pid");
    if (!pid) return std::unexpected(pid.error());
    auto id = a.optional_i64("assetId");
    if (!id) return std::unexpected(id.error());
    auto game = a.optional_u64("gameId");
    if (!game) return std::unexpected(game.error());
    // The fallback is 7 and not 0, so that a 0 that was passed can be told from an absent
    // argument. The first case expects three zeros; any 7 there would mean a given value was lost.
    return host::reply_json(nlohmann::ordered_json{
        {"pid", pid->value_or(7)}, {"assetId", id->value_or(7)}, {"gameId", game->value_or(7)}});
  });
  struct Case {
    const char* name;
    const char* args;
    const char* want;
  } cases[] = {
      {"zero reads", R"({"pid":0,"assetId":0,"gameId":0})",
       R"({"id":1,"ok":true,"data":{"pid":0,"assetId":0,"gameId":0}})"},
      {"u32", R"({"pid":-0})",
       R"({"id":1,"ok":false,"error":"invalid args `pid` for command `numbers`: invalid type: )"
       R"(floating point `-0.0`, expected u32"})"},
      {"i64", R"({"assetId":-0})",
       R"({"id":1,"ok":false,"error":"invalid args `assetId` for command `numbers`: invalid type: )"
       R"(floating point `-0.0`, expected i64"})"},
      {"u64", R"({"gameId":-0})",
       R"({"id":1,"ok":false,"error":"invalid args `gameId` for command `numbers`: invalid type: )"
       R"(floating point `-0.0`, expected u64"})"},
  };
  for (const auto& c : cases) {
    testing::TestApp t;
    EXPECT_EQ(send(t, table, std::string(R"({"id":1,"cmd":"numbers","args":)") + c.args + "}"),
              c.want)
        << c.name;
  }
}

// The target window comes from the label passed beside the message, not from the message itself.
// "gone" was never added to the shell, and the error has to name it.
TEST(Bridge, OperationOnAMissingWindowIsAnError) {
  testing::TestApp t;
  auto table = test_table();
  EXPECT_EQ(send(t, table, R"({"id":1,"cmd":"plugin:window|show"})", "gone"),
            R"({"id":1,"ok":false,"error":"window not found: gone"})");
}

}  // namespace
}  // namespace vorn::app
