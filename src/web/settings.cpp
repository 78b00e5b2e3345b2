#include "web/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "util/ascii.h"
#include "util/result.h"

namespace vorn::web {
namespace {

bool is_scheme(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s.front()))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

bool is_host(std::string_view h) {
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') {  // an IPv6 literal
    return std::all_of(h.begin() + 1, h.end() - 1, [](char c) {
      return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
    });
  }
  return !h.empty() && std::all_of(h.begin(), h.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
  });
}

bool is_port(std::string_view p) {
  if (p.empty() || p.size() > 5) return false;
  if (!std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  int n = std::stoi(std::string(p));
  return n >= 1 && n <= 65535;
}

Result<std::string> check_base_url(const std::string& name, std::string_view text) {
  auto invalid = [&] { return std::unexpected(name + " is not a valid address"); };
  auto at = text.find("://");
  if (at == std::string_view::npos || !is_scheme(text.substr(0, at))) return invalid();
  std::string scheme = util::ascii_lower(text.substr(0, at));
  if (scheme != "https" && !(scheme == "http" && allow_http())) {
    return std::unexpected(name + " must use https");
  }
  std::string_view rest = text.substr(at + 3);
  if (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.find_first_of("/?#@") != std::string_view::npos) {
    return std::unexpected(name + " must hold only a scheme, a host and a port");
  }
  std::string_view host = rest;
  std::string_view port;
  auto colon = rest.rfind(':');
  if (colon != std::string_view::npos && rest.find(']', colon) == std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (!is_port(port)) return invalid();
  }
  if (!is_host(host)) return invalid();
  std::string out = scheme + "://" + util::ascii_lower(host);
  if (!port.empty()) out += ":" + std::string(port);
  return out;
}

}  // namespace

bool allow_http() {
  const char* v = std::getenv("VORN_WEB_ALLOW_HTTP");
  return v && std::string_view(v) == "1";
}

Result<std::string> base_url_setting(const char* env_name,
                                     std::optional<std::string> default_value) {
  std::string name(env_name);
  const char* v = std::getenv(env_name);
  if (v && *v) return check_base_url(name, v);
  if (!default_value) return std::unexpected(name + " not set");
  return check_base_url(name, *default_value);
}

Result<std::string> page_url_setting(const char* env_name) {
  std::string name(env_name);
  const char* v = std::getenv(env_name);
  if (!v || !*v) return std::unexpected(name + " not set");
  const std::string_view text = v;
  const auto scheme_end = text.find("://");
  const auto path_at =
      scheme_end == std::string_view::npos ? scheme_end : text.find('/', scheme_end + 3);
  const std::string_view origin = text.substr(0, path_at);
  if (text.find_first_of("?#") != std::string_view::npos ||
      origin.find('@') != std::string_view::npos) {
    return std::unexpected(name + " must hold no query, fragment or user info");
  }
  VORN_TRY_VOID(check_base_url(name, origin));
  if (path_at != std::string_view::npos) {
    const std::string_view path = text.substr(path_at);
    if (!std::all_of(path.begin(), path.end(), [](char c) { return c > ' ' && c < 0x7f; }))
      return std::unexpected(name + " is not a valid address");
  }
  return std::string(text);
}

}  // namespace vorn::web
