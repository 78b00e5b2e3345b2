#pragma once
// fcntl(2) record locks refused, as NFS without a reachable lock daemon
// answers them (ENOLCK), for the tests of the career database's locking. The
// test program defines fcntl and fcntl64 itself (record_lock_fault.cpp), so
// every call in the process, SQLite's included, passes through them; without
// a fault set they are the system's.
//
// Thread rule: set a fault before the calls it is for start; it holds for
// every thread of the process, and for children forked while it lives.
namespace vorn::testing {

// While alive, every record-lock command (F_SETLK, F_SETLKW, F_GETLK and
// their F_OFD_ forms) fails with `err`; other commands are the system's.
class RecordLockFault {
 public:
  explicit RecordLockFault(int err);
  ~RecordLockFault();
  RecordLockFault(const RecordLockFault&) = delete;
  RecordLockFault& operator=(const RecordLockFault&) = delete;
  // The lock commands refused so far in this process.
  int refused() const;
};

}  // namespace vorn::testing
