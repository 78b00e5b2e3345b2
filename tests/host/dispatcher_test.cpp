#include "host/dispatcher.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/command_table.h"
#include "support/test_app.h"

namespace vorn::host {
namespace {

struct Outcome {
  bool handled;
  Reply reply;
};

Outcome call(testing::TestApp& t, const CommandTable& table, std::string cmd,
             std::optional<nlohmann::json> args = nlohmann::json::object()) {
  std::promise<Reply> promise;
  auto future = promise.get_future();
  bool handled = invoke_handler(t.app, table,
                                Call{std::move(cmd), std::move(args), "main",
                                     [&](Reply r) { promise.set_value(std::move(r)); }});
  if (!handled) return {false, std::unexpected(std::string("not handled"))};
  return {true, future.get()};
}

TEST(Dispatcher, AppInfoRepliesExactBytes) {
  testing::TestApp t;
  auto table = app::build_command_table();
  auto out = call(t, table, "get_app_info");
  ASSERT_TRUE(out.handled);
  EXPECT_EQ(out.reply.value(), R"({"name":"沃恩助手","version":"0.1.0"})");
  out = call(t, table, "check_for_updates");
  EXPECT_EQ(out.reply.value(),
            R"({"status":"not_configured","message":"Update source not configured yet"})");
}

TEST(Dispatcher, NamesMatchExactly) {
  testing::TestApp t;
  auto table = app::build_command_table();
  for (const char* name : {"Get_app_info", "get_app_info ", " get_app_info", "get_app", ""}) {
    EXPECT_FALSE(call(t, table, name).handled) << '"' << name << '"';
  }
}

TEST(Dispatcher, InlineRunsOnCallerTaskRunsOnPool) {
  testing::TestApp t;
  CommandTable table;
  auto caller = std::this_thread::get_id();
  std::thread::id inline_thread, task_thread;
  table.add("inline_cmd", Runs::Inline, [&](const Args&) {
    inline_thread = std::this_thread::get_id();
    return reply_null();
  });
  table.add("task_cmd", Runs::Task, [&](const Args&) {
    task_thread = std::this_thread::get_id();
    return reply_null();
  });
  EXPECT_EQ(call(t, table, "inline_cmd").reply.value(), "null");
  EXPECT_EQ(call(t, table, "task_cmd").reply.value(), "null");
  EXPECT_EQ(inline_thread, caller);
  EXPECT_NE(task_thread, caller);
}

TEST(Dispatcher, ThrowingCommandStillReplies) {
  testing::TestApp t;
  CommandTable table;
  table.add("boom", Runs::Task, [](const Args&) -> Reply { throw std::runtime_error("bad"); });
  auto out = call(t, table, "boom");
  ASSERT_TRUE(out.handled);
  EXPECT_EQ(out.reply.error(), "bad");
}

TEST(Dispatcher, ErrorTextIsPassedUnchanged) {
  testing::TestApp t;
  CommandTable table;
  table.add("fails", Runs::Task,
            [](const Args&) { return reply_error("[disconnected] LCU is not connected"); });
  EXPECT_EQ(call(t, table, "fails").reply.error(), "[disconnected] LCU is not connected");
}

struct ArgCase {
  const char* name;
  std::optional<nlohmann::json> args;
  std::string want;  // reply text, or error text
};

TEST(Dispatcher, ArgumentReadersGiveDocumentedTexts) {
  testing::TestApp t;
  CommandTable table;
  table.add("select_lcu_client", Runs::Task, [](const Args& a) -> Reply {
    auto pid = a.u32("pid");
    if (!pid) return std::unexpected(pid.error());
    return reply_json(*pid);
  });
  table.add("get_career", Runs::Task, [](const Args& a) -> Reply {
    auto begin = a.optional_u32("beginIndex");
    if (!begin) return std::unexpected(begin.error());
    auto end = a.optional_u32("endIndex");
    if (!end) return std::unexpected(end.error());
    return reply_json({begin->has_value() ? nlohmann::ordered_json(**begin) : nullptr,
                       end->has_value() ? nlohmann::ordered_json(**end) : nullptr});
  });
  table.add("search_summoner", Runs::Task, [](const Args& a) -> Reply {
    auto name = a.text("name");
    if (!name) return std::unexpected(name.error());
    return reply_json(*name);
  });
  const std::string pid_err = "invalid args `pid` for command `select_lcu_client`: ";
  const ArgCase cases[] = {
      {"ok", nlohmann::json{{"pid", 42}}, "42"},
      {"max u32", nlohmann::json{{"pid", 4294967295u}}, "4294967295"},
      {"missing", nlohmann::json::object(),
       pid_err + "command select_lcu_client missing required key pid"},
      {"negative", nlohmann::json{{"pid", -1}},
       pid_err + "invalid value: integer `-1`, expected u32"},
      {"fraction", nlohmann::json{{"pid", 1.5}},
       pid_err + "invalid type: floating point `1.5`, expected u32"},
      {"whole float", nlohmann::json::parse(R"({"pid":2.0})"),
       pid_err + "invalid type: floating point `2.0`, expected u32"},
      {"exponent", nlohmann::json::parse(R"({"pid":1e3})"),
       pid_err + "invalid type: floating point `1000.0`, expected u32"},
      {"large exponent", nlohmann::json::parse(R"({"pid":1.5e20})"),
       pid_err + "invalid type: floating point `1.5e20`, expected u32"},
      {"negative small", nlohmann::json::parse(R"({"pid":-1e-7})"),
       pid_err + "invalid type: floating point `-1e-7`, expected u32"},
      {"small fraction", nlohmann::json::parse(R"({"pid":0.00012})"),
       pid_err + "invalid type: floating point `0.00012`, expected u32"},
      {"too big", nlohmann::json{{"pid", 4294967296u}},
       pid_err + "invalid value: integer `4294967296`, expected u32"},
      {"string", nlohmann::json{{"pid", "7"}},
       pid_err + "invalid type: string \"7\", expected u32"},
      {"null required", nlohmann::json{{"pid", nullptr}},
       pid_err + "invalid type: null, expected u32"},
      {"case of key", nlohmann::json{{"PID", 1}},
       pid_err + "command select_lcu_client missing required key pid"},
      {"bytes payload", std::nullopt,
       pid_err + "command select_lcu_client expected a value for key pid but the IPC call used a "
                 "bytes payload"},
  };
  for (const auto& c : cases) {
    auto out = call(t, table, "select_lcu_client", c.args);
    ASSERT_TRUE(out.handled) << c.name;
    EXPECT_EQ(out.reply ? *out.reply : out.reply.error(), c.want) << c.name;
  }

  EXPECT_EQ(call(t, table, "get_career").reply.value(), "[null,null]");
  EXPECT_EQ(call(t, table, "get_career", nlohmann::json{{"beginIndex", nullptr}, {"endIndex", 5}})
                .reply.value(),
            "[null,5]");
  // With several bad arguments the first declared one is reported.
  EXPECT_EQ(call(t, table, "get_career", nlohmann::json{{"beginIndex", "x"}, {"endIndex", -1}})
                .reply.error(),
            "invalid args `beginIndex` for command `get_career`: invalid type: string \"x\", "
            "expected u32");
  EXPECT_EQ(call(t, table, "search_summoner", nlohmann::json{{"name", 3}}).reply.error(),
            "invalid args `name` for command `search_summoner`: invalid type: integer `3`, "
            "expected a string");
}

struct Unregistered {};

TEST(Dispatcher, MissingStateNamesKeyAndCommand) {
  testing::TestApp t;
  CommandTable table;
  table.add("get_lcu_status", Runs::Task, [](const Args& a) -> Reply {
    auto s = a.state<Unregistered>("state");
    if (!s) return std::unexpected(s.error());
    return reply_null();
  });
  EXPECT_EQ(call(t, table, "get_lcu_status").reply.error(),
            "state not managed for field `state` on command `get_lcu_status`. You must call "
            "`.manage()` before using this command");
}

TEST(Dispatcher, InvalidUtf8ResultFailsWithWriterMessage) {
  testing::TestApp t;
  CommandTable table;
  table.add("bad", Runs::Task, [](const Args&) { return reply_json(std::string("\xff")); });
  auto out = call(t, table, "bad");
  ASSERT_FALSE(out.reply.has_value());
  EXPECT_NE(out.reply.error().find("UTF-8"), std::string::npos);
}

}  // namespace
}  // namespace vorn::host
