#include "lcu/discover.h"

#include <algorithm>

#include "json/record.h"
#include "logging/log.h"
#include "util/ascii.h"
#include "util/unicode_space.h"
#include "util/utf8.h"

namespace vorn::lcu::discover {

std::vector<LcuClientInfo> LcuClientInfo::from_candidates(
    const std::vector<LcuClientCandidate>& list) {
  std::vector<LcuClientInfo> out;
  out.reserve(list.size());
  for (const auto& c : list) out.push_back(LcuClientInfo{c.pid, c.port, c.platform});
  return out;
}

const json::Record<LcuClientInfo>& record_of(json::Tag<LcuClientInfo>) {
  using R = LcuClientInfo;
  static const json::Record<R> record("LcuClientInfo", {
                                                           json::field<&R::pid>("pid"),
                                                           json::field<&R::port>("port"),
                                                           json::field<&R::platform>("platform"),
                                                       });
  return record;
}

void to_json(nlohmann::ordered_json& j, const LcuClientInfo& info) {
  j = json::write(info);
}

std::string parse_arg_value(std::string_view rest) {
  std::size_t i = 0;
  while (i < rest.size()) {
    const auto d = util::utf8::decode_at(rest, i);
    if (!util::is_unicode_space(d.scalar)) break;
    i += d.length;
  }
  if (i >= rest.size()) return {};
  if (rest[i] == '"') {
    auto close = rest.find('"', i + 1);
    if (close == std::string_view::npos) return std::string(rest.substr(i + 1));
    return std::string(rest.substr(i + 1, close - i - 1));
  }
  std::size_t start = i;
  while (i < rest.size()) {
    const auto d = util::utf8::decode_at(rest, i);
    if (d.scalar == '"' || util::is_unicode_space(d.scalar)) break;
    i += d.length;
  }
  return std::string(rest.substr(start, i - start));
}

std::optional<std::string> find_arg(std::string_view cmdline, std::string_view flag) {
  std::string eq = std::string(flag) + "=";
  if (auto at = cmdline.find(eq); at != std::string_view::npos) {
    return parse_arg_value(cmdline.substr(at + eq.size()));
  }
  std::string sp = std::string(flag) + " ";
  if (auto at = cmdline.find(sp); at != std::string_view::npos) {
    return parse_arg_value(cmdline.substr(at + sp.size()));
  }
  return std::nullopt;
}

namespace {

// A platform flag written empty ("--region=") takes the next argument as its value,
// and that argument may be the access token. A value that begins with "--" is the
// next flag, not a platform: the flag then counts as present with the empty value.
std::optional<std::string> platform_arg(std::string_view cmdline, std::string_view flag) {
  auto value = find_arg(cmdline, flag);
  if (value && value->starts_with("--")) value->clear();
  return value;
}

}  // namespace

std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

std::vector<LcuClientCandidate> discover_clients(const platform::ProcessList& processes) {
  std::vector<LcuClientCandidate> out;
  for (const auto& p : processes.snapshot()) {
    std::string name = util::ascii_lower(util::utf8::to_lossy(p.name));
    if (name != "leagueclientux" && name != "leagueclientux.exe") continue;
    std::string cmdline;
    for (std::size_t i = 0; i < p.args.size(); ++i) {
      if (i) cmdline += ' ';
      cmdline += util::utf8::to_lossy(p.args[i]);
    }
    if (cmdline.empty()) {
      VORN_LOG_WARN("LCU", "LeagueClientUx pid={} has empty cmdline; cannot parse port/token",
                    p.pid);
      continue;
    }
    auto port_text = find_arg(cmdline, "--app-port");
    auto token = find_arg(cmdline, "--remoting-auth-token");
    auto platform = platform_arg(cmdline, "--rso_platform_id");
    if (!platform) platform = platform_arg(cmdline, "--region");
    std::optional<std::uint16_t> port;
    if (port_text) port = parse_port(*port_text);
    if (!port || !token) {
      VORN_LOG_WARN("LCU", "LeagueClientUx pid={} cmdline missing --app-port/--remoting-auth-token",
                    p.pid);
      continue;
    }
    out.push_back(LcuClientCandidate{p.pid, *port, std::move(*token), std::move(platform)});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.pid < b.pid; });
  return out;
}

std::vector<LcuClientCandidate> discover_clients() {
  return discover_clients(*platform::system_process_list());
}

}  // namespace vorn::lcu::discover
