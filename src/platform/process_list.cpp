#include "platform/process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/proc_stat.h"
#include "util/fd.h"
#include "util/files.h"
#include "util/whole_number.h"

namespace vorn::platform {
namespace {

// Reads a file of a process's /proc folder whole. A process can end while it is
// read; its files then fail with ESRCH, which reads as empty here.
std::string read_all(int folder, const char* name) {
  return util::read_file_at(folder, name).value_or(std::string());
}

}  // namespace

std::vector<std::string> split_cmdline(const std::string& raw) {
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t nul = raw.find('\0', start);
    if (nul == std::string::npos) {
      args.push_back(raw.substr(start));
      break;
    }
    args.push_back(raw.substr(start, nul - start));
    start = nul + 1;
  }
  return args;
}

std::string process_name_of(const std::vector<std::string>& args, const std::string& comm) {
  return process_name_of(args, [&] { return comm; });
}

std::string process_name_of(const std::vector<std::string>& args,
                            const std::function<std::string()>& comm) {
  if (!args.empty() && !args.front().empty()) {
    const std::string& path = args.front();
    auto cut = path.find_last_of("/\\");
    std::string last = cut == std::string::npos ? path : path.substr(cut + 1);
    if (!last.empty()) return last;
  }
  std::string name = comm();
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// Every process's files are opened relative to /proc, and only those the
// caller needs: the status loop reads the table every two seconds, and a
// desktop runs hundreds of processes.
std::vector<ProcessInfo> ProcProcessList::snapshot() const {
  std::vector<ProcessInfo> out;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(root_.c_str()), &::closedir);
  if (!dir) return out;
  const int root = ::dirfd(dir.get());
  const uid_t user = ::geteuid();
  while (const dirent* entry = ::readdir(dir.get())) {
    auto pid = util::parse_whole<std::uint32_t>(entry->d_name);
    if (!pid) continue;
    // Another user's process is passed over before its command line is read. The
    // owner is checked on the handle its files are then read through: a second
    // lookup by name could meet another process that has taken the id meanwhile.
    // Through the handle, a process that has ended reads as empty.
    const util::Fd folder(::openat(root, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat owner {};
    if (folder.get() < 0 || ::fstat(folder.get(), &owner) != 0 || owner.st_uid != user) continue;
    const auto file = [&](const char* name) { return read_all(folder.get(), name); };
    ProcessInfo info;
    info.pid = *pid;
    info.args = split_cmdline(file("cmdline"));
    info.name = process_name_of(info.args, [&] { return file("comm"); });
    if (with_parents_) {
      if (auto stat = read_proc_stat_at(folder.get())) info.parent_pid = stat->parent_pid;
    }
    // A process that ended between listing and reading leaves nothing to show.
    if (info.name.empty() && info.args.empty()) continue;
    out.push_back(std::move(info));
  }
  return out;
}

std::shared_ptr<const ProcessList> system_process_list() {
  static const auto list = std::make_shared<const ProcProcessList>();
  return list;
}

}  // namespace vorn::platform
