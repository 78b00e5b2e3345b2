#include "support/test_app.h"

#include <cstdlib>
#include <string>

namespace vorn::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vorn-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TestApp::TestApp()
    : app(shell, states, runtime, clock, host::AppPaths{dir.path() / "data", dir.path() / "cache"}) {}

}  // namespace vorn::testing
