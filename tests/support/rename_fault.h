#pragma once
// A rename(2) that fails, as a file system may answer one (EIO, EACCES), for
// the tests of code that moves files aside. The test program defines rename
// itself (rename_fault.cpp), so every call in the process, std::filesystem's
// included, passes through it; without a fault set it is the system's rename.
//
// Thread rule: set a fault before the renames it is for start; it holds for
// every thread of the process while it lives.
#include <string>

namespace vorn::testing {

// While alive, a rename whose source path ends with `suffix` fails with `err`
// and moves nothing.
class RenameFault {
 public:
  RenameFault(std::string suffix, int err);
  ~RenameFault();
  RenameFault(const RenameFault&) = delete;
  RenameFault& operator=(const RenameFault&) = delete;
  // The renames refused so far.
  int refused() const;
};

}  // namespace vorn::testing
