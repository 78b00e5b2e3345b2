#include "support/invoke.h"

#include <sys/wait.h>

#include "support/build_paths.h"

namespace vorn::testing {
namespace {

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

InvokeOutcome run_vorn_invoke(const std::vector<std::string>& words,
                              const std::vector<std::string>& env) {
  return InvokeRun(words, env).finish();
}

InvokeRun::InvokeRun(const std::vector<std::string>& words, const std::vector<std::string>& env) {
  // Leak reports of the one-shot tool stay out of its output: LeakSanitizer
  // once reported OpenSSL allocations at its exit under heavy parallel load
  // (not reproduced alone). The test binary keeps leak detection.
  std::string command = "env VORN_SECRET_BACKEND=file ASAN_OPTIONS=detect_leaks=0";
  for (const auto& e : env) command += " " + quoted(e);
  command += " " + quoted((vorn::testing::binary_dir() / "tools" / "vorn-invoke").string());
  for (const auto& w : words) command += " " + quoted(w);
  command += " 2>&1";
  pipe_ = ::popen(command.c_str(), "r");
}

InvokeRun::~InvokeRun() {
  finish();
}

std::string InvokeRun::read_line() {
  std::string line;
  if (!pipe_) return line;
  for (int c = std::getc(pipe_); c != EOF; c = std::getc(pipe_)) {
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  outcome_.out += line;
  return line;
}

InvokeOutcome InvokeRun::finish() {
  if (!pipe_) return outcome_;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe_))
    outcome_.out.append(buffer, n);
  const int status = ::pclose(pipe_);
  pipe_ = nullptr;
  outcome_.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome_;
}

}  // namespace vorn::testing
