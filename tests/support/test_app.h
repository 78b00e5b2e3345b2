#pragma once
// A headless application for tests: a HeadlessShell, a registry, a small
// runtime, a manual clock and a temporary data and cache folder.
#include <filesystem>
#include <memory>

#include "host/app.h"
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
  util::Runtime runtime{2};
  host::App app;
};

}  // namespace vorn::testing
