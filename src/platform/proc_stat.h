#pragma once
// Fields of /proc/PID/stat: "pid (comm) state ppid ...", where the command
// name may hold spaces and ')'; the fields are counted as proc(5) counts them
// (1 the pid, 3 the state, 4 the parent, 22 the start time in clock ticks
// after boot).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vorn::platform {

inline constexpr int kStatParent = 4;
inline constexpr int kStatStartTime = 22;

// Field `number` (3 or more) of a stat line; empty when the line has none.
std::string_view proc_stat_field(std::string_view stat, int number);

// A whole-number field; nullopt when missing or not a number.
std::optional<std::uint64_t> proc_stat_number(std::string_view stat, int number);

// The start time of process `pid` under `proc_root`; nullopt when there is
// no such process (or its stat cannot be read). With the boot it tells one
// process from a later one that reuses its id.
std::optional<std::uint64_t> process_start_time(std::uint32_t pid,
                                                const std::filesystem::path& proc_root = "/proc");

}  // namespace vorn::platform
