// The program entry: builds the application context on a thread with an
// 8 MiB stack, makes sure this is the one copy running on its data folder,
// creates the shell and the window "main", runs the set-up hook and then the
// event loop on this thread (the UI thread).
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "app/bridge.h"
#include "app/command_table.h"
#include "app/startup.h"
#include "app/tray_events.h"
#include "app/web_config.h"
#include "logging/file_logger.h"
#include "logging/log.h"
#include "platform/folders.h"
#include "platform/termination_signals.h"
#include "platform/x11_display.h"
#include "shell/bundle.h"
#include "shell/gtk_shell.h"
#include "shell/refusal_text.h"
#include "shell/single_instance.h"
#include "shell/start_failure.h"
#include "util/clock.h"
#include "util/result.h"
#include "util/runtime.h"
#include "util/write_probe.h"

namespace {

using namespace vorn;

struct AppContext {
  host::WindowSpec main_window;
  std::string page_policy;
};

struct ContextJob {
  std::optional<AppContext> context;
  std::string error;
};

Result<AppContext> generate_context() {
  if (!shell::bundle::find("/index.html"))
    return std::unexpected(std::string("the embedded page bundle has no /index.html"));
  return AppContext{app::main_window_spec(),
                    app::page_content_security_policy(shell::bundle::script_hashes())};
}

void* context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  auto context = generate_context();
  if (context)
    job->context = std::move(*context);
  else
    job->error = context.error();
  return nullptr;
}

// A session that ends (logout, shutdown, `kill`) or Ctrl+C in a terminal
// quits as the tray's "quit" does, so that the end of main runs: the career
// database is closed (SQLite moves its write-ahead log into the file) and the
// folder's lock link goes. A second such signal ends the process at once.
void quit_on_termination_signals(shell::GtkShell& gtk_shell) {
  auto fd = platform::watch_termination_signals();
  if (!fd) {
    VORN_LOG_WARN("VORN", "termination signals keep their default action: {}", fd.error());
    return;
  }
  g_unix_fd_add(
      *fd, G_IO_IN,
      [](gint, GIOCondition, gpointer data) -> gboolean {
        static_cast<shell::GtkShell*>(data)->quit(0);
        return G_SOURCE_REMOVE;
      },
      &gtk_shell);
}

// What a copy that owns its data folder does before the process ends without
// destructors, whichever way it ends (quit, a signal, the display's end).
struct Ending {
  util::Runtime* runtime = nullptr;
  host::App* application = nullptr;
  shell::SingleInstance* instance = nullptr;
};
Ending ending;

void close_down() {
  // Quit ends the process at once whatever runs: stop drops the queued tasks
  // and gives the running ones a short grace to see the stop token. Then the
  // process ends without running destructors: a task still blocked (a
  // transfer, a permit, a lock) would otherwise use states destroyed under
  // it, and tearing the web views and states down costs more than the rest of
  // quit. Nothing is lost: the log is written unbuffered line by line, files
  // are written whole through atomic renames, and a SQLite transaction cut
  // short is rolled back from its journal at the next open. The career
  // database is closed before the end, so that SQLite moves its write-ahead
  // log into the file.
  ending.runtime->stop();
  app::close_stores(*ending.application);
  // The link that locks a folder whose file system refuses flock: no
  // destructor removes it after _Exit.
  ending.instance->release();
  std::fflush(nullptr);
}

// The X server went (a logout that ends the display before the session's
// programs) or the connection failed: the same end as quit, with GDK's 1.
void end_on_lost_display() {
  VORN_LOG_WARN("VORN", "the connection to the display ended: VORN quits");
  close_down();
  std::_Exit(1);
}

constexpr std::size_t kContextStack = 8u * 1024 * 1024;

// A start that cannot go on: the line on standard error as it stands, the log
// where it runs (or its file exists: a failure before the logger started adds
// no file), and the dialog a person sees; then the caller ends with 1.
int fail_start(shell::StartFailure kind, const std::string& line, const std::string& reason,
               const std::filesystem::path& data_dir, const std::filesystem::path& blocker = {}) {
  std::fprintf(stderr, "%s\n", line.c_str());
  if (logging::sink_installed() && logging::enabled(logging::Level::Error))
    VORN_LOG_ERROR("VORN", "{}", line);
  else if (!data_dir.empty())
    (void)logging::append_to_existing(logging::log_dir(data_dir) / logging::kLogFileName,
                                      logging::Level::Error, "VORN", line);
  shell::show_start_failure(kind, reason, data_dir, blocker);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;

  ContextJob job;
  {
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kContextStack) != 0 ||
        pthread_create(&thread, &attr, context_thread, &job) != 0) {
      std::fputs("unable to create thread with 8MiB stack\n", stderr);
      return 101;
    }
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
  }
  if (!job.context) {
    std::fprintf(stderr, "error: %s\n", job.error.c_str());
    return 101;
  }

  // No widget of this process draws with GL; without this GTK opens GLX at
  // start-up only to choose visuals, which maps the software GL driver.
  setenv("GDK_GL", "disable", 0);
  // The overlay's loops open X connections of their own beside GDK's.
  platform::x11::init_threads();
  // Under Wayland the overlay needs X11 (XWayland) to find the game and read the key.
  gdk_set_allowed_backends("x11,*");
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("error while running VORN: cannot open the display\n", stderr);
    return 1;
  }

  Result<host::AppPaths> folders = []() -> Result<host::AppPaths> {
    VORN_TRY(data, platform::app_data_dir());
    VORN_TRY(cache, platform::app_cache_dir());
    return host::AppPaths{data, cache};
  }();

  if (!folders)
    return fail_start(shell::StartFailure::Folders,
                      "error while running VORN: its folders cannot be found: " + folders.error(),
                      folders.error(), {});

  // Before anything opens a file of the data folder: a start that finds a
  // copy running on it hands over to that copy, or ends when it cannot.
  shell::SingleInstance instance;
  switch (instance.claim(folders->data_dir)) {
    case shell::SingleInstance::Outcome::Running:
      break;
    case shell::SingleInstance::Outcome::HandedOver:
      std::printf("%s\n", instance.text().c_str());
      return 0;
    case shell::SingleInstance::Outcome::Refused: {
      // The running copy's log takes the English line (for a start from the
      // desktop's menu, whose standard error nobody reads); a missing log
      // stays missing. The desktop's notification tells the person at once;
      // no dialog waits.
      const auto language = shell::system_language();
      const auto& refusal = instance.refusal();
      const std::string line =
          refusal ? shell::refusal_line(*refusal, instance.text(), language) : instance.text();
      std::fprintf(stderr, "%s\n", line.c_str());
      (void)logging::append_to_existing(logging::log_dir(folders->data_dir) / logging::kLogFileName,
                                        logging::Level::Error, "VORN", instance.text());
      shell::notify_refused_start(instance.bus(),
                                  refusal ? shell::refusal_notice(*refusal, language) : line);
      return 1;
    }
    case shell::SingleInstance::Outcome::Error: {
      // A start meanwhile must not be handed to this one, which never runs.
      instance.withdraw();
      const auto language = shell::system_language();
      const std::string line = "error while running VORN: " + instance.text();
      if (const auto& failure = instance.folder_failure())
        return fail_start(shell::StartFailure::Unmakable, line,
                          shell::unmakable_reason(*failure, language), folders->data_dir,
                          failure->at);
      if (const int err = instance.unwritable())
        return fail_start(shell::StartFailure::Setup, line,
                          shell::unwritable_reason(folders->data_dir, err, language),
                          folders->data_dir);
      return fail_start(shell::StartFailure::Setup, line, instance.text(), folders->data_dir);
    }
  }

  util::Runtime runtime;
  host::StateRegistry states;
  shell::GtkShell gtk_shell(shell::ShellOptions{automation, job.context->page_policy,
                                                folders->cache_dir, folders->data_dir});
  host::App application(gtk_shell, states, runtime, util::SystemClock::instance(), *folders);
  const host::CommandTable commands = app::build_command_table();
  ending = Ending{&runtime, &application, &instance};
  platform::x11::on_connection_lost(end_on_lost_display);
  // A start that stops at its dialog gives the folder up first: a start
  // meanwhile runs as a first start of its own (or stops at its own dialog).
  auto fail_running = [&](shell::StartFailure kind, const std::string& line,
                          const std::string& reason) {
    runtime.stop();
    app::close_stores(application);
    instance.withdraw();
    return fail_start(kind, line, reason, folders->data_dir);
  };

  instance.on_activate([&application] { app::show_main_window(application); });
  gtk_shell.set_window_listener([&application](std::string_view label, app::WindowEvent event) {
    return app::on_window_event(application, label, event);
  });
  gtk_shell.set_bridge([&application, &commands](std::string_view label, std::string text,
                                                 std::function<void(std::string)> respond) {
    app::handle_bridge_message(application, commands, label, text, std::move(respond));
  });

  if (auto r = gtk_shell.create_window(job.context->main_window); !r)
    return fail_running(shell::StartFailure::Window, "error while running VORN: " + r.error(),
                        r.error());
  if (auto r = app::setup(application, folders); !r) {
    // The dialog alone: a window of a program that did not set up answers nothing.
    for (const char* label : {"main", "mayhem-overlay"})
      if (gtk_shell.has_window(label)) (void)gtk_shell.hide_window(label);
    // A folder that takes no new file is the cause whatever write found it
    // first (SQLite's journal says only "disk I/O error").
    if (auto written = util::try_write_in(folders->data_dir); !written)
      return fail_running(
          shell::StartFailure::Setup,
          "Failed to setup app: " + r.error() + " (" +
              shell::unwritable_reason(folders->data_dir, written.error(),
                                       shell::DialogLanguage::English) +
              ")",
          shell::unwritable_reason(folders->data_dir, written.error(), shell::system_language()));
    return fail_running(shell::StartFailure::Setup, "Failed to setup app: " + r.error(), r.error());
  }
  quit_on_termination_signals(gtk_shell);
  int code = gtk_shell.run();
  close_down();
  std::_Exit(code);
}
