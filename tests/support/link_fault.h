#pragma once
// A file system without hard links for the tests of files put into place only
// where none stands (the key file): linkat(2) refused as FAT, VirtualBox shared
// folders or CIFS without unix extensions refuse it, and renameat2(2)'s
// RENAME_NOREPLACE refused as a file system or kernel without that flag does.
// The test program defines both calls itself (link_fault.cpp), as sync_fault.h
// does fsync; without a fault set they are the system's.
//
// Thread rule: set a fault before the writes it is for start; it holds for every
// thread of the process while it lives.

namespace vorn::testing {

// While alive, linkat fails with `link_err`, and renameat2 with RENAME_NOREPLACE
// fails with `noreplace_err` unless that is 0; neither then does anything.
class NoHardLinks {
 public:
  explicit NoHardLinks(int link_err, int noreplace_err = 0);
  ~NoHardLinks();
  NoHardLinks(const NoHardLinks&) = delete;
  NoHardLinks& operator=(const NoHardLinks&) = delete;
  // The calls refused so far.
  int links_refused() const;
  int renames_refused() const;
};

}  // namespace vorn::testing
