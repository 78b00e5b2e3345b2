// A stand-in for the League client's user-interface process: an HTTPS server
// on 127.0.0.1 that checks Basic authorization ("riot" and the token), answers
// each method and path from a scenario file (re-read whenever it changes) or
// from built-in answers shaped like the real client's, and appends every
// request to a log file as one JSON line, with the time it arrived
// ("steadyNs": CLOCK_MONOTONIC in nanoseconds, the clock std::chrono::
// steady_clock reads in every process of the machine).
//
// It carries the real client's flags so discovery finds it in /proc:
//   LeagueClientUx --app-port=N --remoting-auth-token=T [--rso_platform_id=P] [--region=R]
//     --cert=FILE --key=FILE [--scenario=FILE] [--request-log=FILE] [--ready-file=FILE]
// Scenario: {"routes": {"GET /path[?query]": {"status": 200, "json": <value>} |
//                                     {"status": 200, "raw": "text"} |
//                                     {"delayMs": 3000, ...}}}
// "stallAfterBytes": N sends the headers and N bytes of the body, then holds the
// connection open (10 s at most); "cutAfterBytes": N sends the headers, which
// announce the whole body, and N bytes of it, then closes the connection.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "peers/scenario_routes.h"
#include "support/test_certs.h"

namespace {

struct Flags {
  int port = 0;
  std::string token;
  std::string cert, key, scenario, request_log, ready_file;
  bool token_seen = false;
};

std::optional<std::string> value_of(const std::string& arg, const std::string& flag) {
  if (arg.rfind(flag + "=", 0) == 0) return arg.substr(flag.size() + 1);
  return std::nullopt;
}

Flags parse(int argc, char** argv) {
  Flags f;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (auto v = value_of(a, "--app-port"))
      f.port = std::atoi(v->c_str());
    else if (a == "--app-port")
      f.port = std::atoi(next().c_str());
    else if (auto v = value_of(a, "--remoting-auth-token"))
      f.token = *v, f.token_seen = true;
    else if (a == "--remoting-auth-token")
      f.token = next(), f.token_seen = true;
    else if (auto v = value_of(a, "--cert"))
      f.cert = *v;
    else if (auto v = value_of(a, "--key"))
      f.key = *v;
    else if (auto v = value_of(a, "--scenario"))
      f.scenario = *v;
    else if (auto v = value_of(a, "--request-log"))
      f.request_log = *v;
    else if (auto v = value_of(a, "--ready-file"))
      f.ready_file = *v;
  }
  return f;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string base64(const std::string& s) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int val = 0, bits = -6;
  for (unsigned char c : s) {
    val = (val << 8) + c;
    bits += 8;
    while (bits >= 0) {
      out.push_back(a[(val >> bits) & 0x3F]);
      bits -= 6;
    }
  }
  if (bits > -6) out.push_back(a[((val << 8) >> (bits + 8)) & 0x3F]);
  while (out.size() % 4) out.push_back('=');
  return out;
}

// Answers shaped like the League client's own.
nlohmann::json default_routes() {
  using nlohmann::json;
  json summoner = {{"accountId", 2364418392019392LL},
                   {"displayName", "FakeSummoner"},
                   {"gameName", "Fake Player"},
                   {"tagLine", "EUW"},
                   {"internalName", "FakeSummoner"},
                   {"nameChangeFlag", false},
                   {"percentCompleteForNextLevel", 42},
                   {"privacy", "PUBLIC"},
                   {"profileIconId", 29},
                   {"puuid", "8c2a6f3e-1b7d-5e39-9a0c-7c1d2e3f4a5b"},
                   {"rerollPoints",
                    {{"currentPoints", 250},
                     {"maxRolls", 2},
                     {"numberOfRolls", 0},
                     {"pointsCostToRoll", 250},
                     {"pointsToReroll", 0}}},
                   {"summonerId", 98123456LL},
                   {"summonerLevel", 187},
                   {"unnamed", false},
                   {"xpSinceLastLevel", 1204},
                   {"xpUntilNextLevel", 2880}};
  json not_found = {{"errorCode", "RPC_ERROR"},
                    {"httpStatus", 404},
                    {"implementationDetails", json::object()},
                    {"message", "No active delegate"}};
  return {
      {"GET /lol-summoner/v1/current-summoner", {{"status", 200}, {"json", summoner}}},
      {"GET /lol-gameflow/v1/gameflow-phase", {{"status", 200}, {"json", "None"}}},
      {"GET /lol-gameflow/v1/session",
       {{"status", 200},
        {"json",
         {{"phase", "None"},
          {"gameData",
           {{"gameId", 0},
            {"isCustomGame", false},
            {"queue", {{"id", -1}, {"gameMode", ""}, {"type", ""}}}}},
          {"map", {{"id", 0}}}}}}},
      {"GET /lol-champ-select/v1/session", {{"status", 404}, {"json", not_found}}},
  };
}

class Scenario {
 public:
  explicit Scenario(std::string path) : routes_(std::move(path)) {}
  // The route for "METHOD /path", re-reading the file when it changed.
  std::optional<nlohmann::json> route(const std::string& key) {
    std::lock_guard lock(mutex_);
    const nlohmann::json& routes = routes_.current();
    if (auto it = routes.find(key); it != routes.end()) return *it;
    auto defaults = default_routes();
    if (auto it = defaults.find(key); it != defaults.end()) return *it;
    return std::nullopt;
  }

 private:
  std::mutex mutex_;
  vorn::testing::ScenarioRoutes routes_;  // under mutex_
};

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  Flags flags = parse(argc, argv);
  if (flags.port <= 0 || flags.cert.empty() || flags.key.empty()) {
    std::cerr << "LeagueClientUx (fake): --app-port, --cert and --key are required\n";
    return 2;
  }
  vorn::testing::TestCert cert{read_file(flags.cert), read_file(flags.key)};
  httplib::SSLServer server(
      [&](SSL_CTX& ctx) { return vorn::testing::use_server_cert(ctx, cert); });
  if (!server.is_valid()) {
    std::cerr << "LeagueClientUx (fake): cannot load the certificate\n";
    return 2;
  }
  server.set_keep_alive_max_count(1'000'000);
  server.set_tcp_nodelay(true);
  server.set_keep_alive_timeout(60);

  Scenario scenario(flags.scenario);
  std::mutex log_mutex;
  std::ofstream log;
  if (!flags.request_log.empty()) log.open(flags.request_log, std::ios::app);
  const std::string expected_auth = "Basic " + base64("riot:" + flags.token);

  // Regular handlers (not a pre-routing one): only they see the request body.
  auto handle = [&](const httplib::Request& req, httplib::Response& res) {
    const auto arrived = std::chrono::steady_clock::now().time_since_epoch();
    bool authorized = req.get_header_value("Authorization") == expected_auth;
    std::string query;
    for (const auto& [k, v] : req.params) {
      if (!query.empty()) query += '&';
      query += k + "=" + v;
    }
    if (log.is_open()) {
      nlohmann::json line = {
          {"method", req.method},     {"path", req.path},
          {"query", query},           {"body", req.body},
          {"authorized", authorized}, {"steadyNs", std::chrono::nanoseconds(arrived).count()}};
      std::lock_guard lock(log_mutex);
      log << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
      log.flush();
    }
    if (!authorized) {
      res.status = 401;
      res.set_content(R"({"errorCode":"RPC_ERROR","httpStatus":401,"message":"Unauthorized"})",
                      "application/json");
      return;
    }
    // "METHOD /path?query" (the recorded query form) first, then "METHOD /path".
    std::optional<nlohmann::json> route;
    if (!query.empty()) route = scenario.route(req.method + " " + req.path + "?" + query);
    if (!route) route = scenario.route(req.method + " " + req.path);
    if (!route) {
      res.status = 404;
      res.set_content(
          R"({"errorCode":"RESOURCE_NOT_FOUND","httpStatus":404,"message":"Invalid URI format"})",
          "application/json");
      return;
    }
    if (int delay = route->value("delayMs", 0); delay > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    res.status = route->value("status", 200);
    std::string content;
    if (auto raw = route->find("raw"); raw != route->end() && raw->is_string()) {
      content = raw->get<std::string>();
    } else if (auto json = route->find("json"); json != route->end()) {
      content = json->dump();
    } else {
      return;
    }
    auto stall = route->find("stallAfterBytes");
    auto cut = route->find("cutAfterBytes");
    if (stall == route->end() && cut == route->end()) {
      res.set_content(content, "application/json");
      return;
    }
    bool stalls = stall != route->end();
    std::size_t sent = std::min(content.size(), (stalls ? *stall : *cut).get<std::size_t>());
    res.set_content_provider(
        content.size(), "application/json",
        [content, sent, stalls](std::size_t, std::size_t, httplib::DataSink& sink) {
          if (sent > 0) sink.write(content.data(), sent);
          if (stalls) {
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (sink.is_writable() && std::chrono::steady_clock::now() < until) {
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
          }
          return false;  // ends the answer short: the connection is closed
        });
  };
  server.Get(".*", handle);
  server.Post(".*", handle);
  server.Put(".*", handle);
  server.Patch(".*", handle);
  server.Delete(".*", handle);

  if (!server.bind_to_port("127.0.0.1", flags.port)) {
    std::cerr << "LeagueClientUx (fake): cannot listen on port " << flags.port << "\n";
    return 3;
  }
  if (!flags.ready_file.empty()) std::ofstream(flags.ready_file) << flags.port << '\n';
  server.listen_after_bind();
  return 0;
}
