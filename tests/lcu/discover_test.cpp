#include "lcu/discover.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "app/command_table.h"
#include "lcu/commands.h"
#include "lcu/state.h"
#include "support/fake_lcu.h"
#include "support/test_app.h"

namespace vorn::lcu::discover {
namespace {

using platform::ProcessInfo;

TEST(Discover, ParseArgValue) {
  struct Case {
    std::string rest, want;
  };
  // Blanks in front are skipped, including Unicode ones. A value that opens with a quote runs to
  // the next quote or to the end of the text; any other stops at a blank or a quote. The last
  // literal is split in two because the compiler would otherwise read the b as another digit of
  // the \xA9 escape.
  const Case cases[] = {
      {"51234 --next", "51234"},
      {"51234\"tail", "51234"},
      {"\"with space\" --x", "with space"},
      {"\"unterminated value", "unterminated value"},
      {"   \t lead", "lead"},
      {"\xC2\xA0\xE3\x80\x80wide", "wide"},  // U+00A0, U+3000
      {"", ""},
      {"   ", ""},
      {"a\xE2\x80\xA9"
       "b",
       "a"},  // ends at U+2029
  };
  for (const auto& c : cases) EXPECT_EQ(parse_arg_value(c.rest), c.want) << c.rest;
}

TEST(Discover, FindArg) {
  struct Case {
    std::string cmdline, flag;
    std::optional<std::string> want;
  };
  // A flag at the end followed by an equals sign gives an empty value, while a bare flag there
  // gives none. Since blanks after the equals sign are skipped, an empty --rso_platform_id= yields
  // the next argument, --region=EUW. discover_clients has to sort that out itself, as the platform
  // test below demands.
  const Case cases[] = {
      {"x --app-port=51234 --y", "--app-port", "51234"},
      {"x --app-port 2 --app-port=1", "--app-port", "1"},  // the equals form wins
      {"x --app-port 7", "--app-port", "7"},
      {"x --app-port", "--app-port", std::nullopt},
      {"x --app-portal=5", "--app-port", std::nullopt},
      {"x --Remoting-auth-token=a", "--remoting-auth-token", std::nullopt},  // case-sensitive
      {"x --remoting-auth-token=", "--remoting-auth-token", ""},
      {"x --rso_platform_id= --region=EUW", "--rso_platform_id", "--region=EUW"},
      {"x \"--app-port=\"9\"\"", "--app-port", "9"},
  };
  for (const auto& c : cases) EXPECT_EQ(find_arg(c.cmdline, c.flag), c.want) << c.cmdline;
}

TEST(Discover, ParsePort) {
  struct Case {
    std::string text;
    std::optional<std::uint16_t> want;
  };
  // One plus sign and leading zeros are accepted, and so is port 0. The longest number does not
  // even fit 64 bits, so overflow has to end in no value rather than a wrapped port.
  const Case cases[] = {{"+443", 443},
                        {"00080", 80},
                        {"0", 0},
                        {"65535", 65535},
                        {"", std::nullopt},
                        {"+", std::nullopt},
                        {"-1", std::nullopt},
                        {"65536", std::nullopt},
                        {"80a", std::nullopt},
                        {"++1", std::nullopt},
                        {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parse_port(c.text), c.want) << c.text;
}

ProcessInfo proc(std::uint32_t pid, std::string name, std::vector<std::string> args) {
  return ProcessInfo{pid, std::move(name), std::move(args), 1};
}

TEST(Discover, CandidatesFromProcessTable) {
  testing::LogCapture log;
  platform::FakeProcessList table;
  // Used both as an argument before the port and as the token, to show that neither the search nor
  // the value is cut at some length.
  std::string huge(200'000, 'A');
  // The pids are out of order on purpose of the sort check, and the name is matched regardless of
  // case, with or without .exe. Near misses such as a trailing space, a longer name or an invalid
  // byte must be passed over even though their arguments are complete.
  table.set({
      proc(900, "LeagueClientUx",
           {"/x/LeagueClientUx", "--app-port=900", "--remoting-auth-token=t9"}),
      proc(40, "LeagueClientUx.exe",
           {"C:\\LeagueClientUx.exe", "--app-port=51234", "--remoting-auth-token=abc",
            "--region=NA", "--rso_platform_id=EUW1"}),
      proc(512, "LEAGUECLIENTUX",
           {"LeagueClientUx", "--app-port", "512", "--remoting-auth-token", "\"quoted token\"",
            "--region=KR"}),
      proc(600, "LeagueClient.exe", {"--app-port=1", "--remoting-auth-token=a"}),
      proc(601, "LeagueClientUxRender.exe", {"--app-port=1", "--remoting-auth-token=a"}),
      proc(602, "LeagueClientUx ", {"--app-port=1", "--remoting-auth-token=a"}),
      proc(700, "LeagueClientUx", {}),
      proc(701, "LeagueClientUx", {"LeagueClientUx", "--remoting-auth-token=a"}),
      proc(702, "LeagueClientUx",
           {"LeagueClientUx", "--app-port=65536", "--remoting-auth-token=a"}),
      proc(703, "LeagueClientUx", {"LeagueClientUx", "--app-port=80"}),
      proc(704, "LeagueClientUx",
           {"LeagueClientUx", huge, "--app-port=7", "--remoting-auth-token=" + huge}),
      proc(705, "League\xFFUx", {"--app-port=1", "--remoting-auth-token=a"}),
      proc(706, "LeagueClientUx", {"LeagueClientUx", "--app-port=\"8\"", "--remoting-auth-token="}),
  });
  auto list = discover_clients(table);
  // Sorted by pid. Process 40 has both flags and takes EUW1 from the platform id, not NA from the
  // region; 512 has just the region and falls back to KR. An empty token still counts as present,
  // so 706 is kept.
  std::vector<LcuClientCandidate> want = {
      {40, 51234, "abc", "EUW1"}, {512, 512, "quoted token", "KR"}, {704, 7, huge, std::nullopt},
      {706, 8, "", std::nullopt}, {900, 900, "t9", std::nullopt},
  };
  EXPECT_EQ(list, want);
  EXPECT_TRUE(
      log.contains("WARN LCU: LeagueClientUx pid=700 has empty cmdline; cannot parse port/token"));
  for (int pid : {701, 702, 703}) {
    EXPECT_TRUE(log.contains("WARN LCU: LeagueClientUx pid=" + std::to_string(pid) +
                             " cmdline missing --app-port/--remoting-auth-token"))
        << pid;
  }
  // One line for the empty command line and three for the incomplete ones. Processes with other
  // names are therefore skipped without a warning.
  EXPECT_EQ(log.lines().size(), 4u);
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find("abc"), std::string::npos);
    EXPECT_EQ(line.find("t9"), std::string::npos);
  }
}

// An empty platform flag must not take the next argument, the token above all.
TEST(Discover, PlatformIsNeverTheNextFlag) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::optional<std::string> want;
  };
  const std::string token = "--remoting-auth-token=s3cr3t";
  // Two leading dashes mark a value as the next flag, even inside quotes, and the result is then
  // an empty platform. A single dash is kept. An empty platform id also settles the matter: a
  // region given later is not used instead.
  const Case cases[] = {
      {"empty id before token", {"--rso_platform_id=", token}, ""},
      {"empty region before token", {"--region=", token}, ""},
      {"id in space form", {"--rso_platform_id", token}, ""},
      {"region in space form", {"--region", "--remoting-auth-token", "s3cr3t"}, ""},
      {"quoted", {"--region=\"" + token + "\""}, ""},
      {"empty id, region later", {"--rso_platform_id=", "--region=EUW", token}, ""},
      {"single dash is a value", {"--region=-EUW", token}, "-EUW"},
      {"plain value", {"--rso_platform_id=EUW1", "--region=EUW", token}, "EUW1"},
  };
  for (const auto& c : cases) {
    platform::FakeProcessList table;
    std::vector<std::string> args = {"LeagueClientUx", "--app-port=1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    table.set({proc(5, "LeagueClientUx", args)});
    auto list = discover_clients(table);
    // Must stop the test on failure, because list[0] is read next.
    ASSERT_EQ(list.size(), 1u) << c.name;
    EXPECT_EQ(list[0].auth_token, "s3cr3t") << c.name;
    EXPECT_EQ(list[0].platform, c.want) << c.name;
  }
}

// The system's process table cut down to the processes named, so that League
// client fakes of tests running at the same time stay out of the list.
class NamedProcesses final : public platform::ProcessList {
 public:
  explicit NamedProcesses(std::vector<pid_t> pids) : pids_(std::move(pids)) {}
  std::vector<ProcessInfo> snapshot() const override {
    auto all = platform::system_process_list()->snapshot();
    // The pid types differ in signedness, so the cast brings both to pid_t before they are
    // compared.
    std::erase_if(all, [&](const ProcessInfo& p) {
      return std::find(pids_.begin(), pids_.end(), static_cast<pid_t>(p.pid)) == pids_.end();
    });
    return all;
  }

 private:
  std::vector<pid_t> pids_;
};

// /proc shows every user's command lines, another user's client token
// included: only clients of the effective user are taken.
TEST(Discover, ClientsOfAnotherUserAreLeftOut) {
  // Starting a process under another user takes root, so the test is skipped elsewhere instead of
  // failing.
  if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "needs root and setpriv to start a client under another user";
  constexpr uid_t kNobody = 65534;
  testing::FakeLcu own;
  testing::FakeLcuOptions as_nobody;
  as_nobody.token = "other-user-token";
  as_nobody.uid = kNobody;
  testing::FakeLcu other(as_nobody);
  struct stat folder {};
  ASSERT_EQ(::stat(("/proc/" + std::to_string(other.pid())).c_str(), &folder), 0);
  ASSERT_EQ(folder.st_uid, kNobody);  // the stand-in really runs as the other user

  // Both processes are let through here, so the other user's client can drop out only inside
  // discover_clients.
  NamedProcesses table({own.pid(), other.pid()});
  const std::vector<LcuClientCandidate> want = {
      {static_cast<std::uint32_t>(own.pid()), own.port(), own.token(), "EUW1"}};
  const auto list = discover_clients(table);
  std::vector<std::uint32_t> pids;
  for (const auto& c : list) pids.push_back(c.pid);
  // Pids are compared first, so a failure names the process that slipped in before the full
  // records are compared.
  EXPECT_EQ(pids, std::vector<std::uint32_t>{want[0].pid}) << "the other user's is " << other.pid();
  EXPECT_EQ(list, want);
}

TEST(Discover, ListCommandHidesTokens) {
  testing::TestApp t;
  auto table = std::make_shared<platform::FakeProcessList>();
  // The state shares this pointer with the test, so the later table->set changes what the next
  // call sees.
  t.states.manage(std::make_shared<state::LcuState>(table));
  auto commands = app::build_command_table();
  auto call = [&] {
    std::optional<host::Reply> reply;
    // The callback writes to a local by reference and the result is read straight afterwards, so
    // this command has to reply before invoke_handler returns.
    host::invoke_handler(t.app, commands,
                         host::Call{"list_lcu_clients", nlohmann::json::object(), "main",
                                    [&](host::Reply r) { reply = std::move(r); }});
    return reply.value().value();
  };
  testing::LogCapture log;
  EXPECT_EQ(call(), "[]");
  EXPECT_TRUE(log.lines().empty());
  table->set({proc(9, "LeagueClientUx", {"x", "--app-port=51234", "--remoting-auth-token=s3cr3t"}),
              proc(3, "LeagueClientUx",
                   {"x", "--app-port=1", "--remoting-auth-token=s3cr3t", "--region=NA1"}),
              proc(12, "LeagueClientUx",
                   {"x", "--app-port=2", "--region=", "--remoting-auth-token=s3cr3t"})});
  // The order is by pid, not by table position. A client without a platform flag gives null, while
  // an empty flag gives an empty string, and no token appears in the reply.
  EXPECT_EQ(call(),
            R"([{"pid":3,"port":1,"platform":"NA1"},{"pid":9,"port":51234,"platform":null},)"
            R"({"pid":12,"port":2,"platform":""}])");
}

}  // namespace
}  // namespace vorn::lcu::discover
