#include "platform/proc_stat.h"

#include <algorithm>
#include <string>

#include "util/files.h"
#include "util/whole_number.h"

namespace vorn::platform {
namespace {

// The next space-separated field of `rest`, taken off its front.
std::string_view next_field(std::string_view& rest) {
  const auto start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  rest.remove_prefix(start);
  const auto end = std::min(rest.find(' '), rest.size());
  const auto field = rest.substr(0, end);
  rest.remove_prefix(end);
  return field;
}

}  // namespace

std::optional<ProcStat> parse_proc_stat(std::string_view line) {
  const auto close = line.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(close + 1);
  if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  ProcStat out;
  const auto state = next_field(rest);
  if (state.size() != 1) return std::nullopt;
  out.state = state.front();
  const auto parent = util::parse_whole<std::uint32_t>(next_field(rest));
  if (!parent) return std::nullopt;
  out.parent_pid = *parent;
  // Fields 5 to 21 lie between the parent and the start time.
  for (int field = 5; field <= 21; ++field)
    if (next_field(rest).empty()) return std::nullopt;
  const auto start = util::parse_whole<std::uint64_t>(next_field(rest));
  if (!start) return std::nullopt;
  out.start_time = *start;
  return out;
}

std::optional<ProcStat> read_proc_stat_at(int folder) {
  auto text = util::read_file_at(folder, "stat");
  if (!text) return std::nullopt;
  return parse_proc_stat(*text);
}

std::optional<ProcStat> read_proc_stat(std::uint32_t pid) {
  auto text = util::read_file("/proc/" + std::to_string(pid) + "/stat");
  if (!text) return std::nullopt;
  return parse_proc_stat(*text);
}

}  // namespace vorn::platform
