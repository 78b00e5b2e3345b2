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
#include "logging/log.h"
#include "util/private_dirs.h"
#include "util/result.h"

extern char** environ;

namespace vorn::app {

std::string folder_opener() {
  const char* custom = std::getenv("VORN_OPEN_FOLDER_COMMAND");
  return custom && *custom ? custom : "xdg-open";
}

// The opener's end as its waiter saw it: the wait status, or none when waitpid
// failed (the child was collected elsewhere, so nothing is known of it). Under
// the mutex, whichever of the caller and the waiter comes second tells a
// failure: the caller in its reply when the opener ended within the wait, the
// waiter in the log when the caller had given up (`replied`).
struct OpenerEnd {
  std::mutex mutex;
  std::condition_variable_any changed;
  bool ended = false;
  bool replied = false;
  std::optional<int> status;
};

namespace {

constexpr const char* kSlotKey = "opener";

// The opener's failure, as the reply (or the event after it) says it.
Result<void> judge(const std::string& program, const std::optional<int>& status) {
  if (!status) return {};
  if (WIFEXITED(*status) && WEXITSTATUS(*status) != 0)
    return std::unexpected(program + " exited with status " + std::to_string(WEXITSTATUS(*status)));
  if (WIFSIGNALED(*status))
    return std::unexpected(program + " ended by signal " + std::to_string(WTERMSIG(*status)));
  return {};
}

// The failure of an opener, as the log keeps it: `when` is "" or " after the wait".
void log_failure(const std::string& folder, const char* when, const std::string& failure) {
  VORN_LOG_WARN("VORN", "opening {} failed{}: {}", folder, when, failure);
}

}  // namespace

std::optional<std::string> RunningOpener::failure(std::stop_token stop) const {
  std::unique_lock lock(end_->mutex);
  if (!end_->changed.wait(lock, stop, [&] { return end_->ended; })) return std::nullopt;
  if (auto failed = judge(program_, end_->status); !failed) return failed.error();
  return std::nullopt;
}

Result<std::optional<RunningOpener>> open_folder(OpenerSlot& slot, const std::string& program,
                                                 const std::filesystem::path& folder,
                                                 std::chrono::milliseconds wait,
                                                 std::stop_token stop) {
  auto claim = slot.try_claim(kSlotKey);
  if (!claim) return std::unexpected(kOpenerBusy + program + " is still running");
  std::string folder_text = folder.string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), folder_text.data(), nullptr};
  pid_t pid = 0;
  int err = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (err != 0) {
    std::string failure = program + ": " + util::os_error_text(err);
    log_failure(folder_text, "", failure);
    return std::unexpected(std::move(failure));
  }
  // The opener may outlive the wait (xdg-open waits for some file managers); a
  // detached waiter collects its exit status whenever it ends, and holds the
  // slot until then.
  auto end = std::make_shared<OpenerEnd>();
  std::thread([pid, end, program, folder_text, claim = std::move(*claim)]() mutable {
    int status = 0;
    pid_t got = 0;
    while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    { auto done = std::move(claim); }  // free before the caller hears of the end
    bool late = false;
    {
      std::lock_guard lock(end->mutex);
      end->ended = true;
      if (got == pid) end->status = status;
      late = end->replied;
      end->changed.notify_all();
    }
    if (!late) return;
    if (auto failed = judge(program, end->status); !failed)
      log_failure(folder_text, " after the wait", failed.error());
  }).detach();
  std::unique_lock lock(end->mutex);
  if (!end->changed.wait_for(lock, stop, wait, [&] { return end->ended; })) {
    end->replied = true;
    return RunningOpener(end, program);
  }
  if (auto failed = judge(program, end->status); !failed) {
    log_failure(folder_text, "", failed.error());
    return std::unexpected(failed.error());
  }
  return std::nullopt;
}

void register_logs_dir_commands(host::CommandTable& table) {
  auto slot = std::make_shared<OpenerSlot>();
  table.add("open_logs_dir", host::Runs::Task, [slot](const host::Args& args) -> host::Reply {
    const auto folder = logging::log_dir(args.app().data_dir());
    if (auto made = util::create_private_dirs(folder); !made)
      return host::reply_error(made.error());
    auto& app = args.app();
    VORN_TRY(running,
             open_folder(*slot, folder_opener(), folder, kOpenerWait, app.runtime().stop_token()));
    // The reply goes now; a task of the runtime (which ends before the
    // application) waits for the opener's end and tells the pages of a failure.
    if (running) {
      app.runtime().spawn([&app, running = std::move(*running)](std::stop_token stop) {
        if (auto failed = running.failure(stop))
          app.emit(kOpenFailedEvent, nlohmann::ordered_json(*failed));
      });
    }
    return host::reply_null();
  });
}

}  // namespace vorn::app
