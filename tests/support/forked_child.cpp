/*
 * Forks a child that sends its text through a pipe, which the parent reads to the end before it
 * reaps the child. `reaped_` is shared by ended(), finish() and the destructor, so that a pid
 * already waited for is not waited for or killed again.
 */
#include "support/forked_child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "util/fd.h"

namespace vorn::testing {

StartGate::StartGate() {
  if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
}

StartGate::~StartGate() {
  open();
}

void StartGate::open() {
  // Each descriptor becomes -1 as it closes, so a second call, or the destructor after open(),
  // does nothing.
  for (int& fd : fds_)
    if (fd >= 0) ::close(std::exchange(fd, -1));
}

void StartGate::wait_in_child() {
  // The child inherited a copy of the writing end. While it stayed open, the read below would
  // never see the end of the pipe.
  if (fds_[1] >= 0) ::close(fds_[1]);
  char byte;
  while (::read(fds_[0], &byte, 1) < 0 && errno == EINTR) {
  }
}

ForkedChild::ForkedChild(const std::function<std::string()>& work, StartGate* gate) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    if (gate) gate->wait_in_child();
    ::_exit(util::write_all(fds[1], work()) ? 0 : 2);
  }
  ::close(fds[1]);
  if (pid_ < 0)
    ::close(fds[0]);
  else
    from_child_ = fds[0];
}

ForkedChild::~ForkedChild() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
  if (from_child_ >= 0) ::close(from_child_);
}

bool ForkedChild::ended() {
  if (pid_ <= 0 || reaped_) return true;
  reaped_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
  return reaped_;
}

ForkedChild::Result ForkedChild::finish() {
  Result result;
  if (pid_ <= 0) return result;
  char buffer[256];
  // Reading comes before waiting: a child with more text than the pipe holds blocks until it is
  // read.
  while (from_child_ >= 0) {
    const ssize_t n = ::read(from_child_, buffer, sizeof buffer);
    if (n > 0) {
      result.text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ::close(std::exchange(from_child_, -1));
    }
  }
  while (!reaped_) {
    const pid_t r = ::waitpid(pid_, &status_, 0);
    reaped_ = r == pid_ || (r < 0 && errno != EINTR);
  }
  result.exited_ok = WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
  return result;
}

}  // namespace vorn::testing
