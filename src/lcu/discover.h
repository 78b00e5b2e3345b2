#pragma once
// Finding running League clients: every user-interface process of the client
// with its port, access token and platform read from its command line. No
// state: each call looks at the process table afresh.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_list.h"

namespace vorn::lcu::discover {

struct LcuClientCandidate {
  std::uint32_t pid = 0;
  std::uint16_t port = 0;
  std::string auth_token;  // a secret: never log it, never send it to the page
  std::optional<std::string> platform;
  bool operator==(const LcuClientCandidate&) const = default;
};

// What the page may see of a candidate: no token.
struct LcuClientInfo {
  std::uint32_t pid = 0;
  std::uint16_t port = 0;
  std::optional<std::string> platform;
  static std::vector<LcuClientInfo> from_candidates(const std::vector<LcuClientCandidate>& list);
};
void to_json(nlohmann::ordered_json& j, const LcuClientInfo& info);

// Candidates ascending by pid. Never fails; warns (target LCU) about client
// processes whose command line lacks what is needed.
std::vector<LcuClientCandidate> discover_clients(const platform::ProcessList& processes);
std::vector<LcuClientCandidate> discover_clients();  // the system's process table

// The value of `flag` ("--app-port") in the joined command line: the
// "flag=value" form wins over "flag value" wherever it occurs.
std::optional<std::string> find_arg(std::string_view cmdline, std::string_view flag);
// The value at the start of `rest`: leading white space skipped, a quoted value
// runs to the next quote, else up to white space or a quote.
std::string parse_arg_value(std::string_view rest);
// "+"? digits, at most 65535.
std::optional<std::uint16_t> parse_port(std::string_view text);

}  // namespace vorn::lcu::discover
