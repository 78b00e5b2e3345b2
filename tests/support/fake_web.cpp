/*
 * Runs a web server as a peer process and steers it through files in a private folder. The
 * constructor creates the fixtures folder and the scenario, starts the process and learns its port
 * from the ready file. Route changes rewrite the scenario from the routes in memory, fixtures are
 * added as plain files, and requests are read back by parsing the log anew on each call.
 */
#include "support/fake_web.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

#include "support/files.h"
#include "support/peer_process.h"

namespace vorn::testing {
namespace {

bool iequals(std::string_view a, std::string_view b) {
  // The sizes are compared first, since std::equal reads as many characters from `b` as `a` has.
  // The casts matter because tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> WebRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) return v;
  }
  return std::nullopt;
}

FakeWeb::FakeWeb(FakeWebOptions options)
    : options_(std::move(options)),
      dir_(make_peer_dir("vorn-fake-web-")),
      fixtures_(dir_ / "fixtures") {
  std::filesystem::create_directories(fixtures_);
  write_scenario();
  // With "--port=0" the process picks its own port, so unlike FakeLcu no port is chosen beforehand
  // and no retry is needed.
  std::vector<std::string> args = {peer_binary("fake_web").string(),
                                   "--port=0",
                                   "--scenario=" + (dir_ / "scenario.json").string(),
                                   "--request-log=" + (dir_ / "requests.jsonl").string(),
                                   "--ready-file=" + (dir_ / "ready").string(),
                                   "--fixtures=" + fixtures_.string()};
  if (options_.tls) {
    const TestCert& cert = options_.cert ? *options_.cert : test_pki().leaf_sha256;
    write_text_file(dir_ / "cert.pem", cert.cert_pem);
    write_text_file(dir_ / "key.pem", cert.key_pem);
    args.push_back("--cert=" + (dir_ / "cert.pem").string());
    args.push_back("--key=" + (dir_ / "key.pem").string());
  }
  pid_ = start_peer(args, dir_ / "ready");
  if (pid_ < 0) throw std::runtime_error("the fake web server did not start");
  // The ready file holds the port as text, for example "40123", so it can be read only after
  // start_peer has succeeded.
  port_ = static_cast<std::uint16_t>(std::stoi(read_text(dir_ / "ready")));
}

FakeWeb::~FakeWeb() {
  // Stops the process before its folder is removed, so that it writes nothing there meanwhile.
  stop();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void FakeWeb::stop() {
  kill_peer(pid_);
}

std::string FakeWeb::base_url() const {
  return std::string(options_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void FakeWeb::write_scenario() {
  // The version makes every write change the text the fake compares.
  nlohmann::json doc = {{"version", ++scenario_version_}, {"routes", routes_}};
  replace_file(dir_ / "scenario.json", doc.dump());
}

void FakeWeb::set_route(const std::string& key, nlohmann::json answer) {
  // Only the answer under this exact key is replaced; the other routes are written out again
  // unchanged.
  routes_[key] = std::move(answer);
  write_scenario();
}

void FakeWeb::clear_routes() {
  routes_ = nlohmann::json::object();
  write_scenario();
}

void FakeWeb::add_fixture(const std::string& name, std::string_view bytes) {
  write_text(fixtures_ / name, bytes);
}

std::vector<WebRequest> FakeWeb::requests() const {
  std::vector<WebRequest> out;
  std::ifstream in(dir_ / "requests.jsonl");
  std::string line;
  // Each line is one JSON object. A line that does not parse is skipped without losing the others.
  while (std::getline(in, line)) {
    try {
      auto j = nlohmann::json::parse(line);
      WebRequest r;
      r.method = j.value("method", "");
      r.path = j.value("path", "");
      r.query = j.value("query", "");
      r.target = j.value("target", "");
      for (const auto& h : j.value("headers", nlohmann::json::array())) {
        // A header is a pair [name, value]. at() throws when an element is missing, which drops
        // the whole request instead of recording half of it.
        r.headers.emplace_back(h.at(0).get<std::string>(), h.at(1).get<std::string>());
      }
      r.body = j.value("body", "");
      r.time_ms = j.value("time_ms", 0LL);
      out.push_back(std::move(r));
    } catch (const std::exception&) {
      // a line still being written
    }
  }
  return out;
}

std::size_t FakeWeb::count(const std::string& method, const std::string& path) const {
  // Parses the whole log on every call, so a loop that polls this reads the file each time.
  auto all = requests();
  return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const WebRequest& r) {
    return r.method == method && r.path == path;
  }));
}

void FakeWeb::clear_requests() {
  std::ofstream(dir_ / "requests.jsonl", std::ios::trunc);
}

}  // namespace vorn::testing
