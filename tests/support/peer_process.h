#pragma once
// Starting and stopping the fake servers of tests/peers as child processes.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::testing {

// The built peer executable `name` (under the build's tests/peers).
std::filesystem::path peer_binary(std::string_view name);

// A fresh folder of this test process under the temp folder.
std::filesystem::path make_peer_dir(std::string_view prefix);

// Starts args[0] with args and waits until `ready_file` exists (at most 10 s).
// Returns the pid, or -1 when the process ended or never got ready (then it
// has been killed and reaped).
pid_t start_peer(const std::vector<std::string>& args, const std::filesystem::path& ready_file);

// SIGKILL and reap; sets pid to -1. Nothing when pid is already -1.
void kill_peer(pid_t& pid);

}  // namespace vorn::testing

namespace vorn::testing {

// Writes `text` to a temporary file next to `path` and renames it over `path`,
// so a peer that re-reads the file never sees half of it.
void replace_file(const std::filesystem::path& path, const std::string& text);

}  // namespace vorn::testing
