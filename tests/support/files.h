#pragma once
// Small file helpers for tests.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace vorn::testing {

std::string read_text(const std::filesystem::path& path);  // "" when missing
void write_text(const std::filesystem::path& path, std::string_view text);
mode_t file_mode(const std::filesystem::path& path);  // permission bits
// Sets the modification time of `path` (a link itself, not what it points to)
// `age` into the past, as a writer killed that long ago leaves its file. False
// when it cannot.
bool age_file(const std::filesystem::path& path, std::chrono::seconds age);

// A file planted in a folder before a sweep of leftovers: why it is there, its
// name, how old it looks, and whether the sweep must keep it.
struct AgedFile {
  const char* name;
  const char* file;
  std::chrono::seconds age;
  bool want_kept;
};
// Writes each of `files` into `dir` with its age; false when one cannot be aged.
bool plant_aged(const std::filesystem::path& dir, std::span<const AgedFile> files);
// The names of the files in `dir` that the sweep took or kept against their
// want, joined with "; " (empty when all are as wanted).
std::string swept_wrongly(const std::filesystem::path& dir, std::span<const AgedFile> files);

// A file-size limit for the whole process while it lives, as on a full disk: a
// write across it is cut short, the next one refused with EFBIG (SIGXFSZ is
// ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int);
};

// Restores the process-wide logging state of a process's start (no sink, level
// off, records kept for the first sink) when it dies.
struct LoggingReset {
  ~LoggingReset();
};

}  // namespace vorn::testing
