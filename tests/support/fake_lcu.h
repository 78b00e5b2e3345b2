#pragma once
// Starts and drives the fake League client (tests/peers, executable
// LeagueClientUx) for integration tests: its certificate, its scenario file,
// its request log.
#include <sys/types.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_list.h"
#include "support/test_certs.h"

namespace vorn::testing {

struct RecordedRequest {
  std::string method, path;
  std::string query;  // decoded name=value pairs sorted by name, joined by '&'
  std::string body;
  bool authorized = false;
  // When the request arrived, on the machine's monotonic clock (the one
  // std::chrono::steady_clock reads here too).
  std::chrono::steady_clock::time_point arrived{};
};

struct FakeLcuOptions {
  std::string token = "fake-token-Zq9";
  std::optional<std::string> platform = "EUW1";  // --rso_platform_id
  std::optional<std::string> region{};           // --region
  const TestCert* cert = nullptr;                // default: the SHA-256 leaf of test_pki()
  bool space_form = false;                       // "--app-port N" instead of "--app-port=N"
  // Started under this user and group id (through setpriv; the test must run
  // as root); its folder is then open to that user.
  std::optional<uid_t> uid{};
};

class FakeLcu {
 public:
  // Starts the process and waits until it listens. Throws on failure.
  explicit FakeLcu(FakeLcuOptions options = {});
  ~FakeLcu();
  FakeLcu(const FakeLcu&) = delete;
  FakeLcu& operator=(const FakeLcu&) = delete;

  pid_t pid() const { return pid_; }
  std::uint16_t port() const { return port_; }
  const std::string& token() const { return options_.token; }

  // Routes are keyed "METHOD /path" or "METHOD /path?query", the query in the
  // form RecordedRequest::query has (name=value pairs, decoded, sorted by name,
  // joined by '&'); a route with the query wins. A route is {"status": N, "json": V},
  // {"status": N, "raw": "text"}, optionally with "delayMs". Unlisted routes
  // use the built-in answers. The fake picks the change up on its next request.
  void set_route(const std::string& method, const std::string& path, int status,
                 nlohmann::json json);
  void set_raw_route(const std::string& method, const std::string& path, int status,
                     std::string raw, int delay_ms = 0);
  // Any route object, e.g. {"status": 200, "raw": "...", "cutAfterBytes": 3}
  // (the forms are listed at the top of tests/peers/fake_lcu.cpp).
  void set_answer(const std::string& method, const std::string& path, nlohmann::json answer);
  void clear_routes();
  // Several routes in one scenario write ({"METHOD /path": route, ...}), so the
  // fake never answers from half of a change.
  void set_routes(const nlohmann::json& routes);

  std::vector<RecordedRequest> requests() const;
  std::size_t count(const std::string& method, const std::string& path) const;
  void clear_requests();

  // A process-table entry for this fake under process id `pid`, with the
  // client's command-line flags, for a platform::FakeProcessList.
  platform::ProcessInfo process_entry(std::uint32_t pid) const;

  // SIGKILL and reap: the process leaves /proc at once.
  void kill();

  // The trusted test root as a file, for VORN_LCU_ROOT_CA.
  static std::filesystem::path root_ca_file();

 private:
  void write_scenario();

  FakeLcuOptions options_;
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  nlohmann::json routes_ = nlohmann::json::object();
  int scenario_version_ = 0;
};

// Sets VORN_LCU_ROOT_CA to the test root for the lifetime of the object.
class TrustTestRoot {
 public:
  TrustTestRoot();
  explicit TrustTestRoot(const std::filesystem::path& pem_file);
  ~TrustTestRoot();

 private:
  std::optional<std::string> old_;
};

// The processes started by this test process only, so fakes of tests that run
// at the same time in other processes stay out of sight.
class ChildProcessList final : public platform::ProcessList {
 public:
  std::vector<platform::ProcessInfo> snapshot() const override;
};

// Captures every log record (at debug level) while alive.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines() const;  // "LEVEL target: message"
  bool contains(std::string_view needle) const;

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
};

// A free TCP port on 127.0.0.1 (bound and released).
std::uint16_t free_port();

}  // namespace vorn::testing
