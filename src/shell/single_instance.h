#pragma once
// One running copy of the program per data folder.
//
// Contract:
// - claim() runs once, on the UI thread, after gtk_init and before anything
//   opens a file of the data folder (settings, database, log, caches, key):
//   a start that is not the running copy must leave them as they are.
// - The running copy owns two things for its whole life: the session bus
//   name of a GApplication whose id is derived from the canonical path of
//   the data folder (another XDG_DATA_HOME is another instance), and the
//   folder's flock (platform/instance_lock.h). Both go with the process,
//   also after kill -9.
// - claim() waits on the other copy at most kAnswerWait: a copy that owns the
//   name but does not answer (stopped with Ctrl+Z or a debugger, or busy
//   before its main loop runs) would otherwise hold this start for D-Bus's
//   default 25 s.
// - Outcomes:
//   - Running: this process owns both, or the bus name alone where the
//     folder's file system refuses flock (NFS without a lock daemon, several
//     FUSE file systems): then `warning` says so, for the log once it is
//     open, and only the bus keeps a second copy off the folder.
//   - HandedOver: a copy with the same data folder owns the bus name and
//     answered. It was sent the application's "activate" and the message is
//     flushed to the bus; `text` says so in one line for standard output
//     (that copy keeps its own settings: nothing of this start's environment
//     reaches it) and the caller ends with 0. That copy shows its main
//     window; nothing else changes.
//   - Refused: a copy with this data folder runs but this start cannot hand
//     over to it: it owns the bus name and did not answer within
//     kAnswerWait (`text` names its process id where the bus tells it), or
//     it holds the folder's lock and this bus cannot reach it (in another
//     session, or started without a bus). `text` says so in one sentence;
//     the caller reports it on standard error, appends it as one line to the
//     folder's log where that file exists (creating no file or folder), and
//     ends with a non-zero status. Nothing else of the folder is written;
//     the lock file is opened, never changed.
//   - Error: the lock could not be taken for another reason (the folder
//     cannot be made); `text` is the system's.
// - Without a session bus the lock alone decides: such a copy runs when the
//   folder is free, and no later start can hand over to it.
// - on_activate(): the action a later start's hand-over runs, on the UI
//   thread. Hand-overs are dispatched by the default main context, so one
//   that arrives during start-up waits for the event loop, by which time the
//   action is set.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vorn::shell {

class SingleInstance {
 public:
  enum class Outcome { Running, HandedOver, Refused, Error };

  // Long enough for a running copy's main loop on a loaded machine (it
  // answers in milliseconds), short enough that a start beside one that
  // does not answer ends within a few seconds.
  static constexpr std::chrono::milliseconds kAnswerWait{3000};

  SingleInstance();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Outcome claim(const std::filesystem::path& data_dir);
  // The line of HandedOver, the reason of Refused or Error.
  const std::string& text() const { return text_; }
  // Running without the folder's lock: why, for the log; empty otherwise.
  const std::string& warning() const { return warning_; }

  void on_activate(std::function<void()> action);

  // The application id for a data folder: the program's identifier, then
  // ".d" and 16 hex digits of a hash of the folder's canonical path.
  static std::string application_id(const std::filesystem::path& data_dir);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::string text_;
  std::string warning_;
};

}  // namespace vorn::shell
