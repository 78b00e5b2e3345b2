#pragma once
// The program's command table over a fresh data folder, set up as vorn-invoke does
// (every core state, no background loops), for the tests of the interface contract.
// The League connection sees only this test process's children, so a fake client
// another test run has up never answers here.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "host/dispatcher.h"
#include "support/files.h"
#include "support/test_app.h"

namespace vorn::testing {

// ui/tests/contract: files one side writes and the other reads.
std::filesystem::path contract_dir();

// True when VORN_UPDATE_FIXTURES=1: checked-in files are rewritten instead of compared.
bool update_fixtures();

struct ContractApp {
  ContractApp();  // throws when set-up fails
  ~ContractApp();
  // One call through the dispatcher, as the page's bridge makes it.
  host::Reply call(const std::string& cmd, nlohmann::json args);

  TestApp t;
  LoggingReset logging;  // set-up starts the file logger in t's folder; stopped before it goes
  host::CommandTable table;
};

}  // namespace vorn::testing
