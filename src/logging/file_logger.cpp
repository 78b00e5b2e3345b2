#include "logging/file_logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/ascii.h"
#include "util/fd.h"
#include "util/private_dirs.h"
#include "util/result.h"

namespace vorn::logging {

FileLogger::FileLogger(std::filesystem::path path, std::uint64_t max_bytes,
                       const util::Clock& clock)
    : path_(std::move(path)),
      backup_path_(path_.parent_path() / "quor_1.log"),
      max_bytes_(max_bytes),
      clock_(clock) {
  std::lock_guard lock(file_mutex_);
  open_file();
}

FileLogger::~FileLogger() = default;

void FileLogger::open_file() {
  fd_ = util::Fd(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
}

void FileLogger::rotate_if_full() {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) return;
  if (static_cast<std::uint64_t>(st.st_size) < max_bytes_) return;
  ::unlink(backup_path_.c_str());
  fd_ = util::Fd(-1);
  ::rename(path_.c_str(), backup_path_.c_str());
  open_file();
}

namespace {

std::string record_line(const util::Clock& clock, Level level, std::string_view target,
                        std::string_view message) {
  std::int64_t seconds = clock.wall_seconds();
  return fmt::format("{} - [{}] {} - {}\n", seconds < 0 ? 0 : seconds, target, level_name(level),
                     message);
}

}  // namespace

void FileLogger::log(Level level, std::string_view target, std::string_view message) {
  if (!enabled(level)) return;
  std::lock_guard lock(file_mutex_);
  rotate_if_full();
  std::string line = record_line(clock_, level, target, message);
  if (fd_.get() < 0) open_file();
  if (fd_.get() < 0) return;
  (void)util::write_all(fd_.get(), line);
}

bool append_to_existing(const std::filesystem::path& path, Level level, std::string_view target,
                        std::string_view message, const util::Clock& clock) {
  const util::Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  return fd.get() >= 0 &&
         util::write_all(fd.get(), record_line(clock, level, target, message)).has_value();
}

std::filesystem::path log_dir(const std::filesystem::path& data_dir) {
  return data_dir / kLogFolderName;
}

Level parse_level(std::string_view text) {
  const std::string lower = util::ascii_lower(text);
  if (lower == "error") return Level::Error;
  if (lower == "warn" || lower == "warning") return Level::Warn;
  if (lower == "debug") return Level::Debug;
  return Level::Info;
}

Result<std::filesystem::path> init(const std::filesystem::path& log_dir,
                                   std::string_view level_text) {
  VORN_TRY_VOID(util::create_private_dirs(log_dir));
  auto path = log_dir / kLogFileName;
  set_max_level(parse_level(level_text));
  set_sink(std::make_shared<FileLogger>(path));
  VORN_LOG_INFO("VORN", "logging initialized level={} path={}", level_text, path.string());
  return path;
}

}  // namespace vorn::logging
