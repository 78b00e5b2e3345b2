#pragma once
// The end of a session (logout, shutdown, `kill`) and Ctrl+C in a terminal,
// as SIGTERM, SIGINT and SIGHUP.
//
// Contract:
// - watch_termination_signals() installs the process's handlers once, on one
//   thread, before the program's other threads start. It returns a file
//   descriptor that becomes readable at the first of these signals: the
//   event loop watches it and quits as the tray's "quit" does (the database
//   closed into its file, the lock link removed).
// - A signal the process was started with ignored (`nohup` ignores SIGHUP, a
//   shell's background job SIGINT) stays ignored: no handler is installed
//   for it.
// - A second termination signal ends the process at once with that signal's
//   default action, also where the event loop is blocked and never reads
//   the descriptor.
// - The handler only counts and writes one byte (async-signal-safe); the
//   descriptor is close-on-exec and non-blocking.
#include "util/result.h"

namespace vorn::platform {

// The descriptor described above; the system's text when the pipe or a
// handler cannot be made.
Result<int> watch_termination_signals();

}  // namespace vorn::platform
