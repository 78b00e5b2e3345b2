#pragma once
// Starts and drives the fake web server (tests/peers/fake_web) for tests of
// the outside sources: its scenario file, its fixtures folder, its request
// log. The scenario format is described at the top of tests/peers/fake_web.cpp.
#include <sys/types.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/test_certs.h"

namespace vorn::testing {

struct WebRequest {
  std::string method, path;
  std::string query;   // decoded name=value pairs sorted by name, joined by '&'
  std::string target;  // the request target as sent (path and raw query)
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;
  long long time_ms = 0;  // arrival, Unix milliseconds
  // First header with this name, compared without case.
  std::optional<std::string> header(std::string_view name) const;
};

struct FakeWebOptions {
  bool tls = false;                // HTTPS with `cert`
  const TestCert* cert = nullptr;  // default: the SHA-256 leaf of test_pki()
};

class FakeWeb {
 public:
  // Starts the process and waits until it listens. Throws on failure.
  explicit FakeWeb(FakeWebOptions options = {});
  ~FakeWeb();
  FakeWeb(const FakeWeb&) = delete;
  FakeWeb& operator=(const FakeWeb&) = delete;

  pid_t pid() const { return pid_; }
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT" (https with TLS), no trailing slash.
  std::string base_url() const;
  std::string url(std::string_view path) const { return base_url() + std::string(path); }

  // Sets the answer of "METHOD /path" (or "METHOD /path?query", "* /path");
  // the fake picks the change up on its next request.
  void set_route(const std::string& key, nlohmann::json answer);
  void clear_routes();
  // Where relative "body_file" names are looked up.
  const std::filesystem::path& fixtures_dir() const { return fixtures_; }
  // Copies `bytes` into the fixtures folder as `name`.
  void add_fixture(const std::string& name, std::string_view bytes);
  // Lets the answers held by {"hold_until": name} go (creates that fixture).
  void release(const std::string& name) { add_fixture(name, ""); }

  std::vector<WebRequest> requests() const;
  std::size_t count(const std::string& method, const std::string& path) const;
  void clear_requests();

  // SIGKILL and reap: the port refuses connections from then on.
  void stop();

 private:
  void write_scenario();

  FakeWebOptions options_;
  std::filesystem::path dir_, fixtures_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  nlohmann::json routes_ = nlohmann::json::object();
  int scenario_version_ = 0;
};

}  // namespace vorn::testing
