#pragma once
// Runs the built vorn-invoke the way shell scripts do.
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

}  // namespace vorn::testing
