#pragma once
// A headless application for tests: a HeadlessShell, a registry, a small
// runtime, a manual clock and a temporary data and cache folder.
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "host/app.h"
#include "host/dispatcher.h"
#include "host/headless_shell.h"

namespace vorn::testing {

// A fresh temporary folder, removed with its content when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct TestApp {
  TestApp();
  TempDir dir;
  host::HeadlessShell shell;
  host::StateRegistry states;
  util::ManualClock clock;
  util::Runtime runtime;
  host::App app;
};

// Dispatches `cmd` as the page would and returns its reply to come.
std::future<host::Reply> invoke_async(TestApp& t, const host::CommandTable& table, std::string cmd,
                                      nlohmann::json args = nlohmann::json::object());

}  // namespace vorn::testing
