#pragma once
// The command open_logs_dir: creates data_dir/logs and shows it in the desktop's
// file manager.
#include <expected>
#include <filesystem>
#include <string>

#include "host/dispatcher.h"
#include "util/result.h"

namespace vorn::app {

// The program that opens a folder: "xdg-open", or the program named by the
// environment variable VORN_OPEN_FOLDER_COMMAND (tests use a fake).
std::string folder_opener();

// Starts `program` with `folder` as its one argument (an argument vector, never a
// shell) and does not wait for it; the child is reaped in the background so that
// no zombie stays. Fails with the system's text when it cannot be started.
Result<void> open_folder(const std::string& program, const std::filesystem::path& folder);

void register_logs_dir_commands(host::CommandTable& table);

}  // namespace vorn::app
