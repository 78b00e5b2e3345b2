#include "platform/termination_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace vorn::platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> received{0};
int notify_fd = -1;

static_assert(std::atomic<int>::is_always_lock_free);

void on_signal(int signal) {
  const int saved = errno;
  if (received.fetch_add(1) == 0) {
    const char byte = 1;
    (void)::write(notify_fd, &byte, 1);
    errno = saved;
    return;
  }
  // The second: whatever the event loop does, the process ends now.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  // The signal is blocked while its handler runs: unblocked, the raise takes
  // the default action before raise() returns.
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &self, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace

Result<int> watch_termination_signals() {
  if (notify_fd >= 0) return notify_fd;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return std::unexpected(util::os_error_text(errno));
  notify_fd = fds[1];
  for (int signal : kSignals) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0) return std::unexpected(util::os_error_text(errno));
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls of other threads go on: only the loop acts on the signal.
    action.sa_flags = SA_RESTART;
    if (::sigaction(signal, &action, nullptr) != 0)
      return std::unexpected(util::os_error_text(errno));
  }
  return fds[0];
}

}  // namespace vorn::platform
