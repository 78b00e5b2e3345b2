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
//   folder's lock (platform/instance_lock.h): its flock, or where the file
//   system refuses flock the link beside it. The name and the flock go with
//   the process, also after kill -9; the link is removed by release() (the
//   caller's, before it ends without destructors) or the destructor, and one
//   left by a killed copy is found stale by the next start on its host.
// - claim() waits on the other copy at most kAnswerWait: a copy that owns the
//   name but does not answer (stopped with Ctrl+Z or a debugger, or busy
//   before its main loop runs) would otherwise hold this start for D-Bus's
//   default 25 s. Its own connection waits for the session bus D-Bus's 25 s
//   (a loaded login is slow); past them the start goes on as one without a
//   bus, logged, and the process's bus address is set to one that fails at
//   once, so nothing else of it waits on that bus again. Its own
//   registration is never cut short: where
//   the deadline ended a request for the name that the bus itself was slow to
//   answer, the bus is asked who owns the name; no other owner (or this
//   process, granted the name late), and it registers again without a
//   deadline, then owns the name like any first copy.
// - Outcomes:
//   - Running: this process owns both. Where the folder's file system refuses
//     flock (NFS without a lock daemon, several FUSE file systems) the link
//     holds the folder and a warning is logged that says so (the logger keeps
//     it until the log opens); where it refuses the link as well, the bus name
//     alone keeps a second copy off the folder, and the warning says that. On
//     a network file system the link holds it beside the flock (logged; a
//     warning where that file system makes no links, the flock alone holding
//     it), and a link judged without a machine id is warned of.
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
//     session, or started without a bus; a link names its host and process
//     id, and a copy on another machine or in another PID namespace what to
//     remove when it no longer runs there), or this start has no bus name and no lock holds on
//     the folder's file system (it does not run beside a copy it cannot
//     see). `text` says so in one sentence;
//     the caller reports it on standard error, appends it as one line to the
//     folder's log where that file exists (creating no file or folder), and
//     ends with a non-zero status. Nothing else of the folder is written;
//     the lock file is opened, never changed.
//   - Error: the lock could not be taken for another reason (the folder
//     cannot be made, something not the program's where its link goes, another
//     start's turn that did not end); `text` says what failed.
// - Without a session bus the lock alone decides: such a copy runs when the
//   folder is free, and no later start can hand over to it.
// - bus(): the session bus connection claim() found (null without one), for
//   the caller's word to the desktop; the instance holds it.
// - on_activate(): the action a later start's hand-over runs, on the UI
//   thread. Hand-overs are dispatched by the default main context, so one
//   that arrives during start-up waits for the event loop, by which time the
//   action is set.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "util/private_dirs.h"

typedef struct _GDBusConnection GDBusConnection;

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
  // The line of HandedOver, the reason of Refused or Error (English, as the
  // log has it).
  const std::string& text() const { return text_; }

  // What a Refused outcome found, for its texts in the person's language
  // (refusal_text.h); none for a refusal that has its English text alone.
  struct Refusal {
    enum class Kind {
      Unanswered,   // a copy owns the bus name and did not answer
      Unreachable,  // a copy of this computer holds the lock, out of this bus's reach
      OtherHost,    // the link names a copy on another computer
      Unlockable,   // neither flock nor a link, and no bus name
    };
    Kind kind = Kind::Unanswered;
    std::filesystem::path data_dir;
    std::optional<std::uint32_t> pid;  // where the bus or the link tells it
    std::string host;                  // the computer the link names
  };
  const std::optional<Refusal>& refusal() const { return refusal_; }
  // Where Error is the data folder that cannot be made: which part of its
  // path stops it.
  const std::optional<util::DirFailure>& folder_failure() const { return folder_failure_; }
  // Where Error is a data folder that takes no new file: the errno.
  int unwritable() const { return unwritable_; }

  void on_activate(std::function<void()> action);
  GDBusConnection* bus() const;
  // Gives the folder's lock up (see the contract).
  void release();
  // Gives the bus name up (waiting at most kAnswerWait for the bus) and then
  // the lock: for a running copy that stops at its start with a dialog, so
  // that a start meanwhile is a first start of its own, never handed to a
  // copy whose window answers nothing.
  void withdraw();

  // The application id for a data folder: the program's identifier, then
  // ".d" and 16 hex digits of a hash of the folder's canonical path.
  static std::string application_id(const std::filesystem::path& data_dir);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::string text_;
  std::optional<Refusal> refusal_;
  std::optional<util::DirFailure> folder_failure_;
  int unwritable_ = 0;
};

}  // namespace vorn::shell
