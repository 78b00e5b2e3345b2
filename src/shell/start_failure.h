#pragma once
// What a person sees of a start that does not go on, also when it was started
// from the desktop's menu and nobody reads its standard error:
// - a start that cannot set up shows a message dialog with the reason and what
//   to do, and the caller ends non-zero once it is closed;
// - a start refused beside a running copy ends at once, and the desktop shows
//   a notification with the refusal's text.
// The texts are in the system's language where the program has it: Chinese for
// a zh locale, English otherwise. What goes to standard error and the log is
// the caller's, unchanged.
//
// Thread rule: the UI thread, after gtk_init.
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/script_dialog.h"
#include "util/private_dirs.h"

typedef struct _GDBusConnection GDBusConnection;

namespace vorn::shell {

enum class StartFailure {
  Folders,    // the data and cache folders cannot be resolved
  Unmakable,  // the data folder cannot be made (`blocker`: the part of its path in the way)
  Setup,      // a folder that cannot be written, a database that cannot be opened, ...
  Window,     // the main window cannot be made
};

// The first language the locale settings name (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG, as gettext reads them): Chinese for "zh" and its regions.
DialogLanguage system_language();

struct StartFailureText {
  std::string title;    // the program's name
  std::string heading;  // that the program could not start
  std::string advice;   // what to do
};
// `data_dir` may be empty (the folders unresolved); `blocker` is Unmakable's.
StartFailureText start_failure_text(StartFailure kind, DialogLanguage language,
                                    const std::filesystem::path& data_dir,
                                    const std::filesystem::path& blocker = {});

// The system's text for an errno in `language` (the user's locale's for
// Chinese, the C locale's otherwise), as a dialog shows it.
std::string system_error_text(int err, DialogLanguage language);
// The reasons of a data folder that cannot be made, or takes no new file.
std::string unmakable_reason(const util::DirFailure& failure, DialogLanguage language);
std::string unwritable_reason(const std::filesystem::path& dir, int err, DialogLanguage language);

// A modal message dialog of the failure: the heading, the reason (in the
// language of the texts, where the caller has it so) and the advice; returns
// once the person closes it (its button, Enter, Escape or the window's close).
// The dialog is named as the program, as is the process's application.
void show_start_failure(StartFailure kind, std::string_view reason,
                        const std::filesystem::path& data_dir,
                        const std::filesystem::path& blocker = {});

// The notification's heading for a refused start.
std::string refused_start_summary(DialogLanguage language);

// Sends org.freedesktop.Notifications.Notify with `text` on `bus` and waits for
// the desktop's answer at most kNotifyWaitMs; nothing without a bus (null).
// The body is escaped as markup where the server says it takes markup
// (GetCapabilities, also waited for at most kNotifyWaitMs), plain otherwise.
inline constexpr int kNotifyWaitMs = 1000;
void notify_refused_start(GDBusConnection* bus, std::string_view text);

}  // namespace vorn::shell
