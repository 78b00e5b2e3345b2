#pragma once
// The application handle that commands and tasks receive: the shell, the state
// registry, the task runtime, the clocks and the program's folders.
#include <filesystem>
#include <string_view>

#include "host/shell.h"
#include "host/state_registry.h"
#include "util/clock.h"
#include "util/runtime.h"

namespace vorn::host {

struct AppPaths {
  std::filesystem::path data_dir;   // application data: config.json, the database, logs, caches
  std::filesystem::path cache_dir;  // application cache: downloaded images
};

class App {
 public:
  App(Shell& shell, StateRegistry& states, util::Runtime& runtime, const util::Clock& clock,
      AppPaths paths)
      : shell_(shell),
        states_(states),
        runtime_(runtime),
        clock_(clock),
        paths_(std::move(paths)) {}

  Shell& shell() const { return shell_; }
  StateRegistry& states() const { return states_; }
  util::Runtime& runtime() const { return runtime_; }
  const util::Clock& clock() const { return clock_; }
  const AppPaths& paths() const { return paths_; }
  const std::filesystem::path& data_dir() const { return paths_.data_dir; }
  const std::filesystem::path& cache_dir() const { return paths_.cache_dir; }

  void emit(std::string_view event, const nlohmann::ordered_json& payload) const {
    shell_.emit(event, payload);
  }
  void emit_state(std::string_view event, const nlohmann::ordered_json& payload) const {
    shell_.emit_state(event, payload);
  }

 private:
  Shell& shell_;
  StateRegistry& states_;
  util::Runtime& runtime_;
  const util::Clock& clock_;
  AppPaths paths_;
};

}  // namespace vorn::host
