#pragma once
// One process's /proc/PID/stat line, the fields of it that are read here. The
// line is "pid (comm) state ppid pgrp ... starttime ..." (proc(5)): comm is the
// name the process gave itself, up to 15 bytes that may hold spaces and ')',
// so the fields are counted from the line's last ')'.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorn::platform {

struct ProcStat {
  char state = 0;                // field 3: 'R', 'S', 'T', 'Z', ...
  std::uint32_t parent_pid = 0;  // field 4
  // Field 22: when the process started, in clock ticks after boot. With the pid
  // it names one process: a pid passed on to a later process has a later start.
  std::uint64_t start_time = 0;
};

// None for a text that is no such line: no ')', cut short before the start
// time, a field that is not a number.
std::optional<ProcStat> parse_proc_stat(std::string_view line);

// "stat" in `folder`, an open /proc/PID (or /proc/PID/task/TID) folder: for
// code that checked that folder's handle. None once the process has ended.
std::optional<ProcStat> read_proc_stat_at(int folder);

// /proc/PID/stat of `pid`; none when no such process is (or it ended meanwhile).
std::optional<ProcStat> read_proc_stat(std::uint32_t pid);

}  // namespace vorn::platform
