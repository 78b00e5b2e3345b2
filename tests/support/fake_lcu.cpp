/*
 * Runs a peer process and talks to it through files in a private folder. The constructor writes
 * certificate, key and scenario before it spawns the process, which gets their paths as arguments.
 * Each route change edits the routes held in memory and rewrites the whole scenario, and each
 * query of the requests parses the log again from its start. The helpers beside it pick a port,
 * list child processes, capture log records and swap the root certificate variable; the last two
 * change process-wide state, so two of them alive at once affect each other.
 */
#include "support/fake_lcu.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <mutex>
#include "lcu/root_ca.h"
#include "logging/log.h"
#include "support/peer_process.h"

namespace vorn::testing {

std::uint16_t free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port at bind; getsockname then reads the choice back into
  // `addr`. Nothing holds the port after close, so a caller must be ready to lose it to another
  // process.
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

std::filesystem::path FakeLcu::root_ca_file() {
  // Built on the first call and shared by the whole test process, so every later call returns the
  // same file. Its folder belongs to no FakeLcu and outlives each of them.
  static const std::filesystem::path path = [] {
    auto dir = make_peer_dir("vorn-fake-lcu-");
    write_text_file(dir / "root.pem", test_pki().root.cert_pem);
    return dir / "root.pem";
  }();
  return path;
}

FakeLcu::FakeLcu(FakeLcuOptions options)
    : options_(std::move(options)), dir_(make_peer_dir("vorn-fake-lcu-")) {
  // The caller's certificate is read only here, to be copied into files, so it needs to live no
  // longer than this constructor.
  const TestCert& cert = options_.cert ? *options_.cert : test_pki().leaf_sha256;
  write_text_file(dir_ / "cert.pem", cert.cert_pem);
  write_text_file(dir_ / "key.pem", cert.key_pem);
  write_scenario();
  // The process will run as another user, who must be able to create the request log and the ready
  // file in this folder. The three inputs are only to be read, so they get read permission alone.
  if (options_.uid) {
    std::filesystem::permissions(dir_, std::filesystem::perms::all);
    for (const char* name : {"cert.pem", "key.pem", "scenario.json"})
      std::filesystem::permissions(dir_ / name, std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::others_read);
  }

  // A port taken between free_port() and the fake's bind makes it exit: try again.
  for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
    port_ = free_port();
    // Rebuilt on each attempt because the port is part of the arguments. A negative pid from
    // start_peer keeps the loop going, for five attempts at most.
    std::vector<std::string> args;
    if (options_.uid) {
      const std::string id = std::to_string(*options_.uid);
      // setpriv runs the words after "--" as the program, so the peer's path and flags must follow
      // this prefix.
      args = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
    }
    args.push_back(peer_binary("LeagueClientUx").string());
    if (options_.space_form) {
      args.insert(args.end(),
                  {"--app-port", std::to_string(port_), "--remoting-auth-token", options_.token});
    } else {
      args.push_back("--app-port=" + std::to_string(port_));
      args.push_back("--remoting-auth-token=" + options_.token);
    }
    if (options_.platform) args.push_back("--rso_platform_id=" + *options_.platform);
    if (options_.region) args.push_back("--region=" + *options_.region);
    args.push_back("--cert=" + (dir_ / "cert.pem").string());
    args.push_back("--key=" + (dir_ / "key.pem").string());
    args.push_back("--scenario=" + (dir_ / "scenario.json").string());
    args.push_back("--request-log=" + (dir_ / "requests.jsonl").string());
    args.push_back("--ready-file=" + (dir_ / "ready").string());
    pid_ = start_peer(args, dir_ / "ready");
  }
  if (pid_ < 0) throw std::runtime_error("the fake League client did not start");
}

FakeLcu::~FakeLcu() {
  // The process goes first, so that it cannot write into the folder while it is being removed. The
  // error_code overload keeps a failed removal from throwing out of the destructor.
  kill();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

// Uses the "--name=value" form even when the process was started with `space_form`, and leaves the
// region out. The given `pid` need not be that of the running process.
platform::ProcessInfo FakeLcu::process_entry(std::uint32_t pid) const {
  std::vector<std::string> args = {"LeagueClientUx", "--app-port=" + std::to_string(port_),
                                   "--remoting-auth-token=" + options_.token};
  if (options_.platform) args.push_back("--rso_platform_id=" + *options_.platform);
  return platform::ProcessInfo{pid, "LeagueClientUx", std::move(args), 1};
}

void FakeLcu::kill() {
  kill_peer(pid_);
}

void FakeLcu::write_scenario() {
  // Written whole and renamed over, so the fake never reads half a file; the
  // version makes every write change the text it compares.
  nlohmann::json doc = {{"version", ++scenario_version_}, {"routes", routes_}};
  replace_file(dir_ / "scenario.json", doc.dump());
}

void FakeLcu::set_route(const std::string& method, const std::string& path, int status,
                        nlohmann::json json) {
  // The key joins method and path with one space, as in "GET /a/b", and a second call with the
  // same key replaces the first answer.
  routes_[method + " " + path] = {{"status", status}, {"json", std::move(json)}};
  write_scenario();
}

void FakeLcu::set_raw_route(const std::string& method, const std::string& path, int status,
                            std::string raw, int delay_ms) {
  routes_[method + " " + path] = {
      {"status", status}, {"raw", std::move(raw)}, {"delayMs", delay_ms}};
  write_scenario();
}

void FakeLcu::set_answer(const std::string& method, const std::string& path,
                         nlohmann::json answer) {
  routes_[method + " " + path] = std::move(answer);
  write_scenario();
}

void FakeLcu::set_routes(const nlohmann::json& routes) {
  // Merges into the present routes: keys not named here keep their answers. Call clear_routes()
  // first to start from none.
  for (const auto& [key, route] : routes.items()) routes_[key] = route;
  write_scenario();
}

void FakeLcu::clear_routes() {
  routes_ = nlohmann::json::object();
  write_scenario();
}

std::vector<RecordedRequest> FakeLcu::requests() const {
  std::vector<RecordedRequest> out;
  // A log that does not exist yet gives a stream that fails at once, and so an empty result.
  std::ifstream in(dir_ / "requests.jsonl");
  std::string line;
  while (std::getline(in, line)) {
    // One bad line is skipped by itself and the lines around it still count. Missing fields take
    // the defaults below, but a field of the wrong type throws and drops its line too.
    try {
      auto j = nlohmann::json::parse(line);
      out.push_back(
          RecordedRequest{j.value("method", ""), j.value("path", ""), j.value("query", ""),
                          j.value("body", ""), j.value("authorized", false),
                          std::chrono::steady_clock::time_point(
                              std::chrono::nanoseconds(j.value("steadyNs", std::int64_t{0})))});
    } catch (const std::exception&) {
      // a line still being written
    }
  }
  return out;
}

std::size_t FakeLcu::count(const std::string& method, const std::string& path) const {
  std::size_t n = 0;
  // The comparison adds 1 for a match and 0 otherwise. `path` is compared without the query, which
  // is a field of its own.
  for (const auto& r : requests()) n += r.method == method && r.path == path;
  return n;
}

void FakeLcu::clear_requests() {
  std::ofstream(dir_ / "requests.jsonl", std::ios::trunc);
}

std::vector<platform::ProcessInfo> ChildProcessList::snapshot() const {
  auto all = platform::ProcProcessList("/proc", true).snapshot();
  std::vector<platform::ProcessInfo> out;
  for (auto& p : all) {
    // Compares the parent id, so only direct children are listed; a grandchild is left out.
    if (p.parent_pid == static_cast<std::uint32_t>(::getpid())) out.push_back(std::move(p));
  }
  return out;
}

struct LogCapture::Sink final : logging::Sink {
  mutable std::mutex mutex;
  std::vector<std::string> lines;
  void log(logging::Level level, std::string_view target, std::string_view message) override {
    // Records may come from several threads, and a test may read while they arrive;
    // LogCapture::lines() takes the same mutex.
    std::lock_guard lock(mutex);
    lines.push_back(std::string(logging::level_name(level)) + " " + std::string(target) + ": " +
                    std::string(message));
  }
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
  // The sink is in place before the level lets records through. The destructor goes the other way
  // round, and leaves logging off with no sink instead of bringing back an earlier setting.
  logging::set_sink(sink_);
  logging::set_max_level(logging::Level::Debug);
}

LogCapture::~LogCapture() {
  logging::set_max_level(logging::Level::Off);
  logging::set_sink(nullptr);
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(sink_->mutex);
  return sink_->lines;
}

bool LogCapture::contains(std::string_view needle) const {
  // Searches a copy, so the mutex is not held during the search and logging can go on.
  for (const auto& l : lines()) {
    if (l.find(needle) != std::string::npos) return true;
  }
  return false;
}

TrustTestRoot::TrustTestRoot() : TrustTestRoot(FakeLcu::root_ca_file()) {}

TrustTestRoot::TrustTestRoot(const std::filesystem::path& pem_file) {
  // Copied before setenv, which may invalidate the pointer getenv returned. An empty `old_` means
  // the variable was not set, and the destructor then removes it.
  if (const char* v = std::getenv(lcu::client::kRootCaEnv)) old_ = v;
  ::setenv(lcu::client::kRootCaEnv, pem_file.c_str(), 1);
}

TrustTestRoot::~TrustTestRoot() {
  if (old_) {
    ::setenv(lcu::client::kRootCaEnv, old_->c_str(), 1);
  } else {
    ::unsetenv(lcu::client::kRootCaEnv);
  }
}

}  // namespace vorn::testing
