// A stand-in for the outside web sources (statistics site, game-data mirror,
// content server): an HTTP/1.1 server on 127.0.0.1, plain or with TLS, that
// answers from a scenario file and logs every request. It is written on bare
// sockets, not on an HTTP library, so that it can log the request headers in
// the order they arrived and misbehave on purpose (stall, cut, oversize).
//
//   fake_web [--port=N] [--scenario=FILE] [--request-log=FILE] [--ready-file=FILE]
//            [--fixtures=DIR] [--cert=FILE --key=FILE]
//
// --port=0 (the default) takes a free port. The port is printed on stdout and
// written to the ready file once the server listens. With --cert and --key it
// speaks HTTPS only.
//
// Scenario file (JSON, re-read whenever it changes while the server runs):
//   {"routes": {"<METHOD> <path>[?<query>]": <answer>, ...}}
// A key with a query wins over the key without; the query is in the decoded
// form the log shows (name=value pairs sorted by name, joined by '&'). The
// method "*" matches any method. A request without a route gets 404 and the
// body "no route". An answer is an object, every member optional:
//   "status": 200                 the status code (302 when "redirect" is set)
//   "headers": {"Name": "v"} or [["Name", "v"], ...]   sent in this order
//   "body": "text"                the body, inline
//   "json": <value>               the body as compact JSON, Content-Type application/json
//   "body_file": "name"           the body from a file (relative: under --fixtures,
//                                 else next to the scenario file)
//   "oversize": N                 a generated body of N bytes ('x' repeated)
//   "chunked": true               chunked transfer coding: no announced length
//   "delay_ms": N                 wait N ms before the status line
//   "hold_until": "name"          then wait until a file of that name exists (looked up
//                                 as "body_file" is), at most 120 s: an answer the test
//                                 releases when it has seen what must come first
//   "stall_after_bytes": N        send the headers and N body bytes, then hang until
//                                 the client gives up
//   "cut_after_bytes": N          send the headers (announcing the whole length) and
//                                 N body bytes, then close the connection
//   "redirect": "URL"             a Location header with this value
//   "close": true                 close the connection after the answer
//
// Request log: one JSON object per line, appended as each request has been read:
//   {"method", "path", "query" (decoded, sorted as above), "target" (as sent),
//    "headers": [[name, value], ...] in arrival order, "body", "time_ms" (Unix ms)}
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "peers/scenario_routes.h"
#include "support/test_certs.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A stall or a hold ends when the client closes the connection, at the latest
// after this.
constexpr auto kMaxStall = std::chrono::seconds(120);
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

struct Flags {
  int port = 0;
  std::string scenario, request_log, ready_file, fixtures, cert, key;
};

Flags parse(int argc, char** argv) {
  Flags f;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* flag) -> std::optional<std::string> {
      std::string prefix = std::string(flag) + "=";
      if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
      return std::nullopt;
    };
    if (auto v = value("--port"))
      f.port = std::atoi(v->c_str());
    else if (auto v = value("--scenario"))
      f.scenario = *v;
    else if (auto v = value("--request-log"))
      f.request_log = *v;
    else if (auto v = value("--ready-file"))
      f.ready_file = *v;
    else if (auto v = value("--fixtures"))
      f.fixtures = *v;
    else if (auto v = value("--cert"))
      f.cert = *v;
    else if (auto v = value("--key"))
      f.key = *v;
  }
  return f;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class Scenario {
 public:
  Scenario(std::string path, std::string fixtures)
      : path_(path), fixtures_(std::move(fixtures)), routes_(std::move(path)) {}

  std::optional<json> route(const std::string& method, const std::string& path,
                            const std::string& query) {
    std::lock_guard lock(mutex_);
    const json& routes = routes_.current();
    std::vector<std::string> keys;
    for (const std::string& m : {method, std::string("*")}) {
      if (!query.empty()) keys.push_back(m + " " + path + "?" + query);
      keys.push_back(m + " " + path);
    }
    for (const auto& k : keys) {
      if (auto it = routes.find(k); it != routes.end()) return *it;
    }
    return std::nullopt;
  }

  fs::path fixture(const std::string& name) const {
    fs::path p(name);
    if (p.is_absolute()) return p;
    if (!fixtures_.empty()) return fs::path(fixtures_) / p;
    return fs::path(path_).parent_path() / p;
  }

 private:
  std::string path_, fixtures_;
  std::mutex mutex_;
  vorn::testing::ScenarioRoutes routes_;  // under mutex_
};

// One accepted connection, plain or TLS.
class Conn {
 public:
  Conn(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  ~Conn() {
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    ::close(fd_);
  }
  // Up to n bytes; 0 at end of stream or on error.
  std::size_t read_some(char* buf, std::size_t n) {
    if (ssl_) {
      int r = SSL_read(ssl_, buf, static_cast<int>(n));
      return r > 0 ? static_cast<std::size_t>(r) : 0;
    }
    ssize_t r = ::recv(fd_, buf, n, 0);
    return r > 0 ? static_cast<std::size_t>(r) : 0;
  }
  bool write_all(std::string_view data) {
    while (!data.empty()) {
      if (ssl_) {
        int r = SSL_write(ssl_, data.data(), static_cast<int>(data.size()));
        if (r <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(r));
      } else {
        ssize_t r = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (r <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(r));
      }
    }
    return true;
  }
  // True once the client has closed its end (or the socket failed). Only
  // asked while the client has no reason to send anything.
  bool peer_gone() const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLHUP | POLLERR)) return true;
    char c;
    return ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
  }
  // Sleeps until `done()` holds or `at_most` has passed, ending early when the
  // client leaves; false when it left.
  template <class Done>
  bool wait_until(Done done, std::chrono::milliseconds at_most) const {
    auto end = Clock::now() + at_most;
    while (!done() && Clock::now() < end) {
      if (peer_gone()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  bool wait(std::chrono::milliseconds d) const {
    return wait_until([] { return false; }, d);
  }

 private:
  int fd_;
  SSL* ssl_;
};

struct HttpRequest {
  std::string method, target, path, query, body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool keep_alive = true;
};

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else if (s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

// name=value pairs decoded, sorted by name (stable), joined by '&'.
std::string canonical_query(std::string_view raw) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!raw.empty()) {
    auto amp = raw.find('&');
    std::string_view piece = raw.substr(0, amp);
    raw = amp == std::string_view::npos ? std::string_view() : raw.substr(amp + 1);
    if (piece.empty()) continue;
    auto eq = piece.find('=');
    pairs.emplace_back(percent_decode(piece.substr(0, eq)),
                       eq == std::string_view::npos ? "" : percent_decode(piece.substr(eq + 1)));
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [k, v] : pairs) {
    if (!out.empty()) out += '&';
    out += k + "=" + v;
  }
  return out;
}

// Reads one request; nullopt when the client closed or sent garbage.
std::optional<HttpRequest> read_request(Conn& conn, std::string& buffer) {
  std::size_t end;
  while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaxHeaderBytes) return std::nullopt;
    char chunk[8192];
    std::size_t n = conn.read_some(chunk, sizeof chunk);
    if (n == 0) return std::nullopt;
    buffer.append(chunk, n);
  }
  std::string head = buffer.substr(0, end);
  buffer.erase(0, end + 4);
  HttpRequest req;
  std::size_t line_end = head.find("\r\n");
  std::string line = head.substr(0, line_end);
  auto sp1 = line.find(' ');
  auto sp2 = line.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return std::nullopt;
  req.method = line.substr(0, sp1);
  req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string version = line.substr(sp2 + 1);
  req.keep_alive = version != "HTTP/1.0";
  auto qm = req.target.find('?');
  req.path = req.target.substr(0, qm);
  if (qm != std::string::npos) req.query = canonical_query(req.target.substr(qm + 1));
  std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  std::size_t content_length = 0;
  bool chunked = false;
  while (pos < head.size()) {
    std::size_t next = head.find("\r\n", pos);
    if (next == std::string::npos) next = head.size();
    std::string h = head.substr(pos, next - pos);
    pos = next + 2;
    auto colon = h.find(':');
    if (colon == std::string::npos) continue;
    std::string name = h.substr(0, colon);
    std::string value = h.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    std::string lname = lower(name);
    if (lname == "content-length") content_length = std::stoul(value);
    if (lname == "transfer-encoding" && lower(value).find("chunked") != std::string::npos)
      chunked = true;
    if (lname == "connection" && lower(value) == "close") req.keep_alive = false;
    req.headers.emplace_back(std::move(name), std::move(value));
  }
  auto fill = [&](std::size_t want) {
    while (buffer.size() < want) {
      char chunk[8192];
      std::size_t n = conn.read_some(chunk, sizeof chunk);
      if (n == 0) return false;
      buffer.append(chunk, n);
    }
    return true;
  };
  if (chunked) {
    for (;;) {
      std::size_t eol;
      while ((eol = buffer.find("\r\n")) == std::string::npos) {
        if (!fill(buffer.size() + 1)) return std::nullopt;
      }
      std::size_t size = std::stoul(buffer.substr(0, eol), nullptr, 16);
      buffer.erase(0, eol + 2);
      if (!fill(size + 2)) return std::nullopt;
      req.body.append(buffer, 0, size);
      buffer.erase(0, size + 2);
      if (size == 0) break;
    }
  } else {
    if (!fill(content_length)) return std::nullopt;
    req.body = buffer.substr(0, content_length);
    buffer.erase(0, content_length);
  }
  return req;
}

const char* reason(int status) {
  static const std::map<int, const char*> names = {{200, "OK"},
                                                   {201, "Created"},
                                                   {204, "No Content"},
                                                   {301, "Moved Permanently"},
                                                   {302, "Found"},
                                                   {303, "See Other"},
                                                   {307, "Temporary Redirect"},
                                                   {308, "Permanent Redirect"},
                                                   {400, "Bad Request"},
                                                   {401, "Unauthorized"},
                                                   {403, "Forbidden"},
                                                   {404, "Not Found"},
                                                   {429, "Too Many Requests"},
                                                   {500, "Internal Server Error"},
                                                   {502, "Bad Gateway"},
                                                   {503, "Service Unavailable"}};
  auto it = names.find(status);
  return it == names.end() ? "Status" : it->second;
}

struct Logger {
  std::mutex mutex;
  std::ofstream out;
  void write(const HttpRequest& req, long long arrived) {
    if (!out.is_open()) return;
    json headers = json::array();
    for (const auto& [k, v] : req.headers) headers.push_back({k, v});
    json line = {{"method", req.method}, {"path", req.path},   {"query", req.query},
                 {"target", req.target}, {"headers", headers}, {"body", req.body},
                 {"time_ms", arrived}};
    std::lock_guard lock(mutex);
    out << line.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    out.flush();
  }
};

// Sends the answer; false when the connection must close afterwards.
bool answer(Conn& conn, const HttpRequest& req, const std::optional<json>& route,
            const Scenario& scenario) {
  if (!route) {
    std::string body = "no route";
    return conn.write_all("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body) &&
           req.keep_alive;
  }
  const json& r = *route;
  if (int delay = r.value("delay_ms", 0); delay > 0) {
    if (!conn.wait(std::chrono::milliseconds(delay))) return false;
  }
  if (auto it = r.find("hold_until"); it != r.end() && it->is_string()) {
    const fs::path release = scenario.fixture(it->get<std::string>());
    if (!conn.wait_until([&] { return fs::exists(release); },
                         std::chrono::duration_cast<std::chrono::milliseconds>(kMaxStall)))
      return false;
  }
  std::string redirect = r.value("redirect", "");
  int status = r.value("status", redirect.empty() ? 200 : 302);

  std::string body;
  std::string content_type;
  if (auto it = r.find("json"); it != r.end()) {
    body = it->dump();
    content_type = "application/json";
  } else if (auto it = r.find("body"); it != r.end() && it->is_string()) {
    body = it->get<std::string>();
  } else if (auto it = r.find("body_file"); it != r.end() && it->is_string()) {
    body = read_file(scenario.fixture(it->get<std::string>()));
  } else if (auto it = r.find("oversize"); it != r.end() && it->is_number_unsigned()) {
    body.assign(it->get<std::size_t>(), 'x');
  }
  bool chunked = r.value("chunked", false);
  bool head_only = req.method == "HEAD";

  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
  bool has_type = false;
  if (auto it = r.find("headers"); it != r.end()) {
    auto add = [&](const std::string& k, const std::string& v) {
      if (lower(k) == "content-type") has_type = true;
      out += k + ": " + v + "\r\n";
    };
    if (it->is_object()) {
      for (const auto& [k, v] : it->items()) add(k, v.get<std::string>());
    } else if (it->is_array()) {
      for (const auto& pair : *it)
        add(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
    }
  }
  if (!has_type && !content_type.empty()) out += "Content-Type: " + content_type + "\r\n";
  if (!redirect.empty()) out += "Location: " + redirect + "\r\n";
  if (chunked) {
    out += "Transfer-Encoding: chunked\r\n";
  } else {
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  bool keep = req.keep_alive && !r.value("close", false);
  if (!keep) out += "Connection: close\r\n";
  out += "\r\n";
  if (!conn.write_all(out)) return false;
  if (head_only || status == 204 || status == 304) return keep;

  std::optional<std::size_t> stall, cut;
  if (auto it = r.find("stall_after_bytes"); it != r.end()) stall = it->get<std::size_t>();
  if (auto it = r.find("cut_after_bytes"); it != r.end()) cut = it->get<std::size_t>();
  std::size_t limit = body.size();
  if (stall) limit = std::min(limit, *stall);
  if (cut) limit = std::min(limit, *cut);

  // The body in pieces, each a chunk when chunked.
  constexpr std::size_t kPiece = 64 * 1024;
  for (std::size_t at = 0; at < limit; at += kPiece) {
    std::string_view piece = std::string_view(body).substr(at, std::min(kPiece, limit - at));
    if (chunked) {
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      if (!conn.write_all(size) || !conn.write_all(piece) || !conn.write_all("\r\n")) return false;
    } else if (!conn.write_all(piece)) {
      return false;
    }
  }
  if (stall) {
    conn.wait(std::chrono::duration_cast<std::chrono::milliseconds>(kMaxStall));
    return false;
  }
  if (cut) return false;
  if (chunked && !conn.write_all("0\r\n\r\n")) return false;
  return keep;
}

void serve(int fd, SSL_CTX* tls, Scenario& scenario, Logger& logger) {
  SSL* ssl = nullptr;
  if (tls) {
    ssl = SSL_new(tls);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) <= 0) {
      SSL_free(ssl);
      ::close(fd);
      return;
    }
  }
  Conn conn(fd, ssl);
  std::string buffer;
  for (;;) {
    auto req = read_request(conn, buffer);
    if (!req) return;
    long long arrived = now_ms();
    logger.write(*req, arrived);
    auto route = scenario.route(req->method, req->path, req->query);
    bool keep = false;
    try {
      keep = answer(conn, *req, route, scenario);
    } catch (const std::exception& e) {
      std::cerr << "fake_web: bad route for " << req->method << " " << req->path << ": " << e.what()
                << "\n";
      conn.write_all("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
    }
    if (!keep) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  Flags flags = parse(argc, argv);

  SSL_CTX* tls = nullptr;
  if (!flags.cert.empty() || !flags.key.empty()) {
    vorn::testing::TestCert cert{read_file(flags.cert), read_file(flags.key)};
    tls = SSL_CTX_new(TLS_server_method());
    if (!tls || !vorn::testing::use_server_cert(*tls, cert)) {
      std::cerr << "fake_web: cannot load the certificate\n";
      return 2;
    }
  }

  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(flags.port));
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 128) != 0) {
    std::cerr << "fake_web: cannot listen on port " << flags.port << "\n";
    return 3;
  }
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);

  Scenario scenario(flags.scenario, flags.fixtures);
  Logger logger;
  if (!flags.request_log.empty()) logger.out.open(flags.request_log, std::ios::app);

  std::cout << port << std::endl;
  if (!flags.ready_file.empty()) {
    // Written whole and renamed, so a reader never sees an empty file.
    std::string tmp = flags.ready_file + ".tmp";
    std::ofstream(tmp) << port << '\n';
    fs::rename(tmp, flags.ready_file);
  }
  for (;;) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::thread([fd, tls, &scenario, &logger] { serve(fd, tls, scenario, logger); }).detach();
  }
}
