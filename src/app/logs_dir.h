#pragma once
// The command open_logs_dir: creates data_dir/logs, shows it in the desktop's
// file manager and replies with the opener's failure when it fails at once;
// a failure that comes after the reply reaches the pages as the event
// kOpenFailedEvent. It runs as a task: the wait for the opener's exit status
// holds neither the UI thread nor another command.
#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "host/dispatcher.h"
#include "util/result.h"
#include "util/single_flight.h"

namespace vorn::app {

// How long open_folder waits for the opener's exit status. xdg-open hands the
// folder to the file manager and ends at once, or fails within a moment (with
// status 3 when the desktop has no handler for folders, after trying the tools it
// knows); one still running after this waits for a file manager it started, which
// shows the folder, and counts as success. Long enough for a shell script's
// probes on a busy machine, short enough for a click's answer.
inline constexpr std::chrono::milliseconds kOpenerWait{3000};

// The program that opens a folder: "xdg-open", or the program named by the
// environment variable VORN_OPEN_FOLDER_COMMAND (tests use a fake).
std::string folder_opener();

// The openers of one command table: one runs at a time, held from its start
// until its exit status is collected (also past the wait).
using OpenerSlot = util::SingleFlight<>;

// The event that tells the pages of an opener's failure after the command's
// reply; its payload is the failure's text, as a reply would have said it.
inline constexpr const char* kOpenFailedEvent = "logs-dir://open-failed";

// The reply's text while an opener runs: the page says it in its own words.
inline constexpr const char* kOpenerBusy = "the folder is already being opened: ";

struct OpenerEnd;

// An opener still running after the wait.
class RunningOpener {
 public:
  RunningOpener(std::shared_ptr<OpenerEnd> end, std::string program)
      : end_(std::move(end)), program_(std::move(program)) {}
  // Waits until the opener ends, or until `stop`: its failure ("PROGRAM exited
  // with status N", "PROGRAM ended by signal N"); nothing when it succeeded,
  // when its end is not known (collected elsewhere) or when stop came first.
  std::optional<std::string> failure(std::stop_token stop) const;

 private:
  std::shared_ptr<OpenerEnd> end_;
  std::string program_;
};

// Starts `program` with `folder` as its one argument (an argument vector, never a
// shell) and waits at most `wait`, or until `stop`, for it to end. Fails with
// "PROGRAM: <system text>" when it cannot be started, "PROGRAM exited with
// status N" or "PROGRAM ended by signal N" when it ends so within the wait, and
// "the folder is already being opened: PROGRAM is still running" while an opener
// of `slot` runs (none is started then). An opener still running after the wait
// counts as success and is returned, for a caller that tells of its end. An
// opener's failure is logged as a warning, within the wait or after it.
// Whenever it ends, a background waiter collects it, so that no zombie stays.
Result<std::optional<RunningOpener>> open_folder(OpenerSlot& slot, const std::string& program,
                                                 const std::filesystem::path& folder,
                                                 std::chrono::milliseconds wait = kOpenerWait,
                                                 std::stop_token stop = {});

void register_logs_dir_commands(host::CommandTable& table);

}  // namespace vorn::app
