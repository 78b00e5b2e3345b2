#include "app/logs_dir.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "logging/file_logger.h"
#include "util/private_dirs.h"
#include "util/result.h"

extern char** environ;

namespace vorn::app {

std::string folder_opener() {
  const char* custom = std::getenv("VORN_OPEN_FOLDER_COMMAND");
  return custom && *custom ? custom : "xdg-open";
}

namespace {

// The opener's end as its waiter saw it: the wait status, or none when waitpid
// failed (the child was collected elsewhere, so nothing is known of it).
struct OpenerEnd {
  std::mutex mutex;
  std::condition_variable_any changed;
  bool ended = false;
  std::optional<int> status;
};

// The opener's failure within the wait, as the reply says it.
Result<void> judge(const std::string& program, const std::optional<int>& status) {
  if (!status) return {};
  if (WIFEXITED(*status) && WEXITSTATUS(*status) != 0)
    return std::unexpected(program + " exited with status " + std::to_string(WEXITSTATUS(*status)));
  if (WIFSIGNALED(*status))
    return std::unexpected(program + " ended by signal " + std::to_string(WTERMSIG(*status)));
  return {};
}

}  // namespace

Result<void> open_folder(const std::string& program, const std::filesystem::path& folder,
                         std::chrono::milliseconds wait, std::stop_token stop) {
  std::string folder_text = folder.string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), folder_text.data(), nullptr};
  pid_t pid = 0;
  int err = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (err != 0) return std::unexpected(program + ": " + util::os_error_text(err));
  // The opener may outlive the wait (xdg-open waits for some file managers); a
  // detached waiter collects its exit status whenever it ends.
  auto end = std::make_shared<OpenerEnd>();
  std::thread([pid, end] {
    int status = 0;
    pid_t got = 0;
    while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(end->mutex);
    end->ended = true;
    if (got == pid) end->status = status;
    end->changed.notify_all();
  }).detach();
  std::unique_lock lock(end->mutex);
  if (!end->changed.wait_for(lock, stop, wait, [&] { return end->ended; })) return {};
  return judge(program, end->status);
}

void register_logs_dir_commands(host::CommandTable& table) {
  table.add("open_logs_dir", host::Runs::Task, [](const host::Args& args) -> host::Reply {
    const auto folder = logging::log_dir(args.app().data_dir());
    if (auto made = util::create_private_dirs(folder); !made)
      return host::reply_error(made.error());
    return host::reply_from(
        open_folder(folder_opener(), folder, kOpenerWait, args.app().runtime().stop_token()));
  });
}

}  // namespace vorn::app
