#pragma once
// The headless part of start-up, shared by the desktop program and vorn-invoke:
// creates the data folder, loads the settings, starts the file logger and
// registers the shared states in their documented order. The desktop shell adds
// the overlay window and the tray around it.
#include <expected>
#include <functional>
#include <string>

#include "host/app.h"
#include "util/result.h"

namespace vorn::app {

struct SetupOptions {
  // Start the background loops and start-up refreshes. vorn-invoke runs one command
  // and leaves this off.
  bool start_background_tasks = true;
  // Runs once every state is registered and before the background tasks start: the
  // desktop shell creates its overlay window here. A failure ends set-up with its text.
  std::function<Result<void>(host::App&)> create_windows = nullptr;
};

// Returns the error text of the first step that failed; a logger that cannot start
// is no failure (the program then runs without a log).
Result<void> setup_core(host::App& app, const SetupOptions& options);

}  // namespace vorn::app
