#pragma once
// A snapshot of the process table: id, name and command-line arguments of every
// process. Behind an interface so tests can feed tables of their own.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorn::platform {

struct ProcessInfo {
  std::uint32_t pid = 0;
  std::string name;               // raw bytes, not necessarily UTF-8
  std::vector<std::string> args;  // argv, program path first; empty when unreadable
  std::uint32_t parent_pid = 0;   // 0 when unknown or not read
};

class ProcessList {
 public:
  virtual ~ProcessList() = default;
  // A fresh snapshot on every call. Never throws.
  virtual std::vector<ProcessInfo> snapshot() const = 0;
};

// Reads /proc, the processes of the effective user only: /proc shows every
// user's command lines, and a League client's carries its access token, so a
// client of another user of the machine stays out of sight. A process's owner
// is the owner of its /proc/PID folder: its effective user, or root while it is
// not dumpable. Per process: argv from /proc/PID/cmdline (NUL-separated), the
// name from the last component of argv[0] split at '/' and '\' (a Windows
// program under Wine shows a Windows path), else from /proc/PID/comm. The
// parent ids (from /proc/PID/stat) only `with_parents`: the program never
// needs them, tests pick their own children by them.
class ProcProcessList final : public ProcessList {
 public:
  explicit ProcProcessList(std::filesystem::path root = "/proc", bool with_parents = false)
      : root_(std::move(root)), with_parents_(with_parents) {}
  std::vector<ProcessInfo> snapshot() const override;

 private:
  std::filesystem::path root_;
  bool with_parents_;
};

// The name rule above, for one argv and one comm text; `comm` is read only
// when argv gives no name.
std::string process_name_of(const std::vector<std::string>& args, const std::string& comm);
std::string process_name_of(const std::vector<std::string>& args,
                            const std::function<std::string()>& comm);

// Splits /proc/PID/cmdline content at NUL bytes (a trailing NUL ends the last argument).
std::vector<std::string> split_cmdline(const std::string& raw);

// The process table of this machine.
std::shared_ptr<const ProcessList> system_process_list();

// A table set by the test. Thread-safe.
class FakeProcessList final : public ProcessList {
 public:
  void set(std::vector<ProcessInfo> table) {
    std::lock_guard lock(mutex_);
    table_ = std::move(table);
  }
  std::vector<ProcessInfo> snapshot() const override {
    std::lock_guard lock(mutex_);
    return table_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<ProcessInfo> table_;
};

}  // namespace vorn::platform
