#pragma once
// The file logger behind the logging front end: one file "quor.log" in the log
// folder, rolled over into "quor_1.log" once it has reached `max_bytes`.
//
// Line format: SECONDS - [TARGET] LEVEL - MESSAGE\n, with the wall clock's whole
// seconds since the Unix epoch. Each record costs one size query, one lock and one
// unbuffered write; the lock serialises the size test, the roll-over and the write,
// so lines never interleave and one full file is never rotated twice.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "logging/log.h"
#include "util/clock.h"
#include "util/fd.h"
#include "util/result.h"

namespace vorn::logging {

inline constexpr std::uint64_t kMaxLogBytes = 2'097'152;  // 2 MiB
// The log folder inside the data folder, and the log file inside it.
inline constexpr const char* kLogFolderName = "logs";
inline constexpr const char* kLogFileName = "quor.log";

// The log folder of the data folder `data_dir`: where init opens the log, where
// a refused start appends its line, what "open the logs folder" shows.
std::filesystem::path log_dir(const std::filesystem::path& data_dir);

class FileLogger final : public Sink {
 public:
  // Opens `path` for appending (creating it); a file that cannot be opened is
  // tried again with every record.
  explicit FileLogger(std::filesystem::path path, std::uint64_t max_bytes = kMaxLogBytes,
                      const util::Clock& clock = util::SystemClock::instance());
  ~FileLogger() override;
  FileLogger(const FileLogger&) = delete;
  FileLogger& operator=(const FileLogger&) = delete;

  // The maximum level's filter, also for a logger that is not the process's sink.
  bool enabled(Level level) const { return passes(level, max_level()); }
  // Never fails and never reports: a line that cannot be written is dropped.
  void log(Level level, std::string_view target, std::string_view message) override;

  const std::filesystem::path& path() const { return path_; }

 private:
  void rotate_if_full();
  void open_file();

  std::filesystem::path path_;
  std::filesystem::path backup_path_;
  std::uint64_t max_bytes_;
  const util::Clock& clock_;
  std::mutex file_mutex_;
  util::Fd fd_{-1};  // guarded by file_mutex_; -1 when not open
};

// Appends one record in the line format above to the log file `path`, which
// must exist: the file is never created and never rolled over, and no sink or
// level is consulted. For a process that leaves a folder in use by another as
// it found it but for that line. False when the file is missing or the write
// failed.
bool append_to_existing(const std::filesystem::path& path, Level level, std::string_view target,
                        std::string_view message,
                        const util::Clock& clock = util::SystemClock::instance());

// "error" -> Error, "warn"/"warning" -> Warn, "debug" -> Debug, anything else
// (also "trace" and "") -> Info; ASCII letters compared without case.
Level parse_level(std::string_view text);

// Creates `log_dir` (util/private_dirs.h), sets the maximum level from
// `level_text` and installs a FileLogger on `log_dir`/quor.log as the
// process-wide sink, which takes the records kept until then (logging/log.h).
// Returns the log file's path, or the folder maker's text when the folder
// cannot be made (then nothing is installed and the level stays as it was).
Result<std::filesystem::path> init(const std::filesystem::path& log_dir,
                                   std::string_view level_text);

}  // namespace vorn::logging
