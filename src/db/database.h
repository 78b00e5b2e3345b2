#pragma once
// A thin RAII wrapper over one SQLite connection. Every fallible call returns
// an error value carrying SQLite's message; nothing here throws. Values always
// travel as bound parameters: `prepare` and `exec` take only the program's own
// fixed statement texts.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

#include "util/result.h"

namespace vorn::db {

using vorn::Result;

class Database;

// What a connection saw of its file's damage: the text of the first failure,
// since it was last taken, that SQLite answered with one of its corruption
// codes (SQLITE_CORRUPT, SQLITE_NOTADB). Kept apart from the error texts,
// which travel as text: a transaction's rollback after the failure replaces
// the connection's own code.
struct DamageWatch {
  std::optional<std::string> first;
  void note(int code, const std::string& text);
};

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as in "?1".
  Result<void> bind(int index, std::int64_t value);
  Result<void> bind(int index, double value);
  Result<void> bind(int index, std::string_view value);
  Result<void> bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Result<void> bind(int index, const std::string& value) {
    return bind(index, std::string_view(value));
  }
  Result<void> bind(int index, bool value) { return bind(index, std::int64_t{value ? 1 : 0}); }
  // Narrower integers widen; a 64-bit unsigned value must be range-checked by
  // the caller, so it has no overload here.
  template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, std::int64_t> &&
           sizeof(T) < 8) Result<void> bind(int index, T value) {
    return bind(index, static_cast<std::int64_t>(value));
  }
  Result<void> bind(int index, const std::optional<std::string>& value);
  Result<void> bind_null(int index);

  // Binds every argument in order to ?1, ?2, ...
  template <class... Ts>
  Result<void> bind_all(const Ts&... values) {
    int index = 0;
    Result<void> result;
    ((result = result ? bind(++index, values) : result), ...);
    return result;
  }

  // true: a row is ready to be read; false: the statement is done.
  Result<bool> step();
  // Steps until done (for statements without rows).
  Result<void> run();
  // Makes the statement ready to run again with new parameters.
  void reset();

  // Column readers, columns counted from 0. A value of another storage type
  // (NULL included, unless the reader says optional) is an error naming the
  // column, as is text that is not valid UTF-8.
  Result<std::int64_t> column_i64(int column) const;
  Result<std::optional<std::int64_t>> column_optional_i64(int column) const;
  // An integer or a real value, as a double.
  Result<double> column_f64(int column) const;
  Result<std::string> column_text(int column) const;
  Result<std::optional<std::string>> column_optional_text(int column) const;

 private:
  friend class Database;

  Statement(sqlite3* db, sqlite3_stmt* stmt, DamageWatch* watch)
      : db_(db), stmt_(stmt), watch_(watch) {}
  std::string column_error(int column, std::string_view what) const;
  std::string error(int code) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  DamageWatch* watch_ = nullptr;
};

class Database {
 public:
  // Opens (creating when missing) with SQLite's open flags, through the VFS
  // named `vfs` (SQLite's default when null).
  static Result<Database> open(const std::filesystem::path& path, int flags,
                               const char* vfs = nullptr);
  // Read-write, create, URI names, no per-connection mutex: the owner serialises use.
  static constexpr int kDefaultFlags = 0x8046;

  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Runs a batch of statements; stops at the first failure.
  Result<void> exec(const char* sql);
  // Runs `sql` as exec does, and again while SQLite answers busy, for up to
  // `budget` in all. For a statement that SQLite cannot make wait for another
  // connection's lock: the switch of a file to WAL reads the file's header
  // before it takes the write lock, and from there SQLite answers busy at once
  // (waiting could deadlock). The failed statement holds no lock, so running
  // it again cannot. An attempt waits for a lock through the connection's busy
  // time-out only as long as is left of `budget`, so the whole call never
  // waits past it; the connection's time-out is what it was afterwards.
  Result<void> exec_retrying_busy(const char* sql, std::chrono::milliseconds budget);
  Result<Statement> prepare(std::string_view sql);
  // Prepares, binds and runs a statement without rows.
  template <class... Ts>
  Result<void> run(std::string_view sql, const Ts&... values) {
    VORN_TRY(stmt, prepare(sql));
    VORN_TRY_VOID(stmt.bind_all(values...));
    return stmt.run();
  }
  // The first column of the first row as an integer (NULL gives nothing).
  template <class... Ts>
  Result<std::optional<std::int64_t>> query_i64(std::string_view sql, const Ts&... values) {
    VORN_TRY(stmt, prepare(sql));
    VORN_TRY_VOID(stmt.bind_all(values...));
    VORN_TRY(row, stmt.step());
    if (!row) return std::optional<std::int64_t>{};
    return stmt.column_optional_i64(0);
  }

  // True while an explicit transaction is open on the connection.
  bool in_transaction() const;
  // Whether the last failure was SQLite's "database is locked".
  bool last_error_is_busy() const;
  // From now on, closing the connection leaves the write-ahead log as it is
  // (SQLite moves it into the file and removes it otherwise): for a file
  // thought damaged, whose log may hold rows that stand nowhere else.
  void keep_log_at_close();
  // Closes the connection (the last one closed on a file in WAL mode moves the
  // log into the file and removes it, unless keep_log_at_close was called). Every later call fails
  // with "database closed".
  void close();
  std::string message() const;
  sqlite3* handle() const { return db_; }

  // The text of the first failure since the last call that SQLite answered
  // with a corruption code (the file, or a page of it, is damaged, or a
  // schema this SQLite cannot read), and forgets it; nothing when none.
  std::optional<std::string> take_damage();
  // Whether there is such a failure to take.
  bool damage_seen() const { return watch_ && watch_->first.has_value(); }

 private:
  explicit Database(sqlite3* db) : db_(db), watch_(std::make_unique<DamageWatch>()) {}
  std::string error(int code) const;
  sqlite3* db_ = nullptr;
  // On the heap: statements keep its address while the connection moves.
  std::unique_ptr<DamageWatch> watch_;
};

// What `PRAGMA quick_check` says of the connection's file.
enum class Verdict {
  Whole,      // "ok"
  Damaged,    // it names faults, or cannot run for a corruption code
  Undecided,  // it could not run for another reason (busy, I/O)
};
struct CheckResult {
  Verdict verdict = Verdict::Undecided;
  std::string detail;  // the first fault, or why it could not run
};
CheckResult quick_check(Database& db);

// Whether a corruption failure's text is SQLite's for a file it cannot read
// because a newer SQLite wrote it: a schema entry that does not compile here
// ("malformed database schema (v) - near "ORDER": syntax error"), or a file
// format number above its own ("unsupported file format"). Not damage.
bool is_newer_format(std::string_view message);

// An open transaction that writes ("BEGIN IMMEDIATE"): it takes the file's
// write lock at its start, waiting for another connection to let it go for up
// to the connection's busy time-out. Begun deferred, a transaction whose first
// statement reads takes the lock only at its first write, and there it cannot
// wait: while another connection holds the lock, or has committed since that
// read, SQLite answers "database is locked" at once (waiting could deadlock).
// Unless committed, it is rolled back when the guard dies, on every path, but
// only while the connection is still inside a transaction (SQLite may already
// have ended it after some errors).
class Transaction {
 public:
  static Result<Transaction> begin_write(Database& db);
  // A transaction that only reads ("BEGIN"): every statement in it sees the
  // file as it was at its first read, whatever other connections commit
  // meanwhile. Ended by commit, or by the guard.
  static Result<Transaction> begin_read(Database& db);
  Transaction(Transaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

  Result<void> commit();

 private:
  explicit Transaction(Database& db) : db_(&db) {}
  Database* db_;
};

}  // namespace vorn::db
