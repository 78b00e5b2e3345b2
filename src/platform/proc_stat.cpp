#include "platform/proc_stat.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "util/files.h"

namespace vorn::platform {

std::string_view proc_stat_field(std::string_view stat, int number) {
  const auto close = stat.rfind(')');
  if (close == std::string_view::npos || number < 3) return {};
  std::string_view rest = stat.substr(close + 1);
  for (int field = 3;; ++field) {
    const auto start = rest.find_first_not_of(" \n");
    if (start == std::string_view::npos) return {};
    rest.remove_prefix(start);
    const auto end = std::min(rest.find_first_of(" \n"), rest.size());
    if (field == number) return rest.substr(0, end);
    rest.remove_prefix(end);
  }
}

std::optional<std::uint64_t> proc_stat_number(std::string_view stat, int number) {
  const std::string_view text = proc_stat_field(stat, number);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> process_start_time(std::uint32_t pid,
                                                const std::filesystem::path& proc_root) {
  auto stat = util::read_file(proc_root / std::to_string(pid) / "stat");
  if (!stat) return std::nullopt;
  return proc_stat_number(*stat, kStatStartTime);
}

}  // namespace vorn::platform
