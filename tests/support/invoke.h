#pragma once
// Runs the built vorn-invoke program the way shell scripts do.
#include <string>
#include <vector>

namespace vorn::testing {

struct InvokeOutcome {
  int exit_code = -1;
  std::string out;  // standard output, then standard error
};

// `words` are passed quoted; the secret store is the file backend.
InvokeOutcome run_vorn_invoke(const std::vector<std::string>& words);

}  // namespace vorn::testing
