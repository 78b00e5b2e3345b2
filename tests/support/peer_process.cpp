#include "support/peer_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include "support/build_paths.h"

extern char** environ;

namespace vorn::testing {

std::filesystem::path peer_binary(std::string_view name) {
  return vorn::testing::binary_dir() / "tests" / "peers" / std::string(name);
}

std::filesystem::path make_peer_dir(std::string_view prefix) {
  static std::atomic<int> n{0};
  auto dir = std::filesystem::temp_directory_path() /
             (std::string(prefix) + std::to_string(::getpid()) + "-" + std::to_string(++n));
  std::filesystem::create_directories(dir);
  return dir;
}

pid_t start_peer(const std::vector<std::string>& args, const std::filesystem::path& ready_file) {
  std::filesystem::remove(ready_file);
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  for (int i = 0; i < 1000; ++i) {
    if (std::filesystem::exists(ready_file)) return pid;
    int status;
    if (::waitpid(pid, &status, WNOHANG) == pid) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill_peer(pid);
  return -1;
}

void kill_peer(pid_t& pid) {
  if (pid < 0) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

}  // namespace vorn::testing

namespace vorn::testing {

void replace_file(const std::filesystem::path& path, const std::string& text) {
  auto tmp = path.parent_path() / ("." + path.filename().string() + ".tmp");
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
  }
  std::filesystem::rename(tmp, path);
}

}  // namespace vorn::testing
