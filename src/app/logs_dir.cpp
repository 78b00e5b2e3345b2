#include "app/logs_dir.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

#include "logging/file_logger.h"
#include "util/result.h"

extern char** environ;

namespace vorn::app {

std::string folder_opener() {
  const char* custom = std::getenv("VORN_OPEN_FOLDER_COMMAND");
  return custom && *custom ? custom : "xdg-open";
}

Result<void> open_folder(const std::string& program, const std::filesystem::path& folder) {
  std::string folder_text = folder.string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), folder_text.data(), nullptr};
  pid_t pid = 0;
  int err = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (err != 0) return std::unexpected(util::os_error_text(err));
  // The opener may outlive the call (xdg-open waits for some file managers); a
  // detached waiter collects its exit status whenever it ends.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

void register_logs_dir_commands(host::CommandTable& table) {
  table.add("open_logs_dir", host::Runs::Inline, [](const host::Args& args) -> host::Reply {
    const auto folder = args.app().data_dir() / logging::kLogFolderName;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return host::reply_error(util::os_error_text(ec.value()));
    return host::reply_from(open_folder(folder_opener(), folder));
  });
}

}  // namespace vorn::app
