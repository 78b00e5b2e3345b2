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

typedef struct _GDBusConnection GDBusConnection;

namespace vorn::shell {

enum class StartFailure {
  Folders,  // the data and cache folders cannot be resolved
  Setup,    // a folder that cannot be made, a database that cannot be opened, ...
  Window,   // the main window cannot be made
};

// The first language the locale settings name (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG, as gettext reads them): Chinese for "zh" and its regions.
DialogLanguage system_language();

struct StartFailureText {
  std::string title;    // the program's name
  std::string heading;  // that the program could not start
  std::string advice;   // what to do
};
// `data_dir` may be empty (the folders unresolved).
StartFailureText start_failure_text(StartFailure kind, DialogLanguage language,
                                    const std::filesystem::path& data_dir);

// A modal message dialog of the failure: the heading, the reason (the system's
// text, as given) and the advice; returns once the person closes it (its
// button, Enter, Escape or the window's close).
void show_start_failure(StartFailure kind, std::string_view reason,
                        const std::filesystem::path& data_dir);

// The notification's heading for a refused start.
std::string refused_start_summary(DialogLanguage language);

// Sends org.freedesktop.Notifications.Notify with `text` on `bus` and waits for
// the desktop's answer at most kNotifyWaitMs; nothing without a bus (null).
inline constexpr int kNotifyWaitMs = 1000;
void notify_refused_start(GDBusConnection* bus, std::string_view text);

}  // namespace vorn::shell
