#pragma once
// Runs the built vorn-invoke the way shell scripts do.
#include <cstdio>
#include <string>
#include <vector>

namespace vorn::testing {

struct InvokeOutcome {
  int exit_code = -1;
  std::string out;  // standard output and standard error together
};

// `env` is prepended to the command line as NAME=VALUE words (the file secret
// backend is always set, so no key ring is asked).
InvokeOutcome run_vorn_invoke(const std::vector<std::string>& words,
                              const std::vector<std::string>& env = {});

// One run whose output is read while it runs, for tests of what the tool
// writes before it exits. The destructor waits for the exit.
class InvokeRun {
 public:
  InvokeRun(const std::vector<std::string>& words, const std::vector<std::string>& env = {});
  ~InvokeRun();
  InvokeRun(const InvokeRun&) = delete;
  InvokeRun& operator=(const InvokeRun&) = delete;

  // The output up to and including the next newline (what is left at its
  // end); blocks until the tool writes it or exits.
  std::string read_line();
  // Reads to the end of the output and waits for the exit: the whole output,
  // lines already read included, and the exit code.
  InvokeOutcome finish();

 private:
  FILE* pipe_ = nullptr;
  InvokeOutcome outcome_;
};

}  // namespace vorn::testing
