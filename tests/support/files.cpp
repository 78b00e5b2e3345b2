/*
 * Reads, writes and ages files for tests, checks what a sweep left behind, and holds two guards
 * that undo process-wide changes when they die. plant_aged() and swept_wrongly() take the same
 * list, one before the sweep and one after it.
 */
#include "support/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <ctime>

#include <fstream>
#include <sstream>

#include "logging/log.h"

namespace vorn::testing {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  ::getrlimit(RLIMIT_FSIZE, &saved_);
  // Ignored before the limit drops, because SIGXFSZ by default ends the process. The destructor
  // lifts the limit before it restores the handler, for the same reason.
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved_;
  // Only the soft limit changes; lowering the hard one could not be undone without privilege.
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &saved_);
  std::signal(SIGXFSZ, old_handler_);
}

mode_t file_mode(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

bool age_file(const std::filesystem::path& path, std::chrono::seconds age) {
  timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = ::time(nullptr) - age.count();
  times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool plant_aged(const std::filesystem::path& dir, std::span<const AgedFile> files) {
  for (const auto& f : files) {
    write_text(dir / f.file, f.name);
    if (!age_file(dir / f.file, f.age)) return false;
  }
  return true;
}

std::string swept_wrongly(const std::filesystem::path& dir, std::span<const AgedFile> files) {
  std::string wrong;
  for (const auto& f : files) {
    // symlink_status does not follow links, so a dangling link still counts as kept.
    if (std::filesystem::exists(std::filesystem::symlink_status(dir / f.file)) == f.want_kept)
      continue;
    if (!wrong.empty()) wrong += "; ";
    wrong += std::string(f.want_kept ? "taken: " : "kept: ") + f.name + " (" + f.file + ")";
  }
  return wrong;
}

LoggingReset::~LoggingReset() {
  logging::reset();
}

}  // namespace vorn::testing
