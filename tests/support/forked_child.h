#pragma once
// Work run in a forked child process with its text sent back through a pipe,
// for tests that need a second process on one file (two openers, two
// writers). Children can wait at a start gate that the parent opens for all of
// them at once.
#include <sys/types.h>

#include <functional>
#include <string>

namespace vorn::testing {

// One pipe: children wait until the parent closes its writing end.
class StartGate {
 public:
  StartGate();
  ~StartGate();
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;

  // Lets every child waiting at the gate go on.
  void open();

 private:
  friend class ForkedChild;
  void wait_in_child();
  int fds_[2] = {-1, -1};
};

class ForkedChild {
 public:
  // Forks. The child waits at `gate` (when given), runs `work` and sends the
  // text it returns back, then ends with status 0 (2 when the text could not
  // be sent). `started()` is false when the fork failed.
  explicit ForkedChild(const std::function<std::string()>& work, StartGate* gate = nullptr);
  // Kills and reaps a child still running.
  ~ForkedChild();
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  bool started() const { return pid_ > 0; }
  // Whether the child has ended; reaps it without waiting.
  bool ended();

  struct Result {
    bool exited_ok = false;  // ended by itself with status 0
    std::string text;        // what `work` returned
  };
  // Reads the child's text to its end and waits for the child to end.
  Result finish();

 private:
  pid_t pid_ = -1;
  int from_child_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace vorn::testing
