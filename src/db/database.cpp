#include "db/database.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include "util/system_error.h"
#include "util/utf8.h"

namespace vorn::db {
namespace {

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

// SQLite's text for a failure answered `code`; where the code is of a call to
// the system that failed (an I/O error, a file that cannot be opened: the
// codes SQLite keeps the system's error for), with the system's reason:
// "disk I/O error" alone reads as a failing disk where the folder is read-only.
std::string error_text(sqlite3* db, int code, const char* text) {
  std::string out = text ? text : sqlite3_errmsg(db);
  const int primary = code & 0xff;
  if (primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN) return out;
  const int err = sqlite3_system_errno(db);
  if (err != 0) out += fmt::format(" ({})", util::system_error_text(err));
  return out;
}

}  // namespace

void DamageWatch::note(int code, const std::string& text) {
  const int primary = code & 0xff;
  if ((primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) && !first) first = text;
}

// ---- Statement ----

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      watch_(std::exchange(other.watch_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    watch_ = std::exchange(other.watch_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

std::string Statement::error(int code) const {
  std::string text = error_text(db_, code, nullptr);
  if (watch_) watch_->note(code, text);
  return text;
}

Result<void> Statement::bind(int index, std::int64_t value) {
  if (int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK)
    return std::unexpected(error(rc));
  return {};
}

Result<void> Statement::bind(int index, double value) {
  if (int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK)
    return std::unexpected(error(rc));
  return {};
}

Result<void> Statement::bind(int index, std::string_view value) {
  // Every text column is read back as UTF-8; refusing other bytes here keeps
  // rows from being written that could never be read again.
  if (!util::utf8::is_valid(value))
    return std::unexpected(fmt::format("text for parameter ?{} is not valid UTF-8", index));
  // A null data pointer would bind NULL; an empty text must stay a text.
  if (int rc = sqlite3_bind_text64(stmt_, index, value.data() ? value.data() : "", value.size(),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
      rc != SQLITE_OK)
    return std::unexpected(error(rc));
  return {};
}

Result<void> Statement::bind(int index, const std::optional<std::string>& value) {
  if (!value) return bind_null(index);
  return bind(index, std::string_view(*value));
}

Result<void> Statement::bind_null(int index) {
  if (int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK) return std::unexpected(error(rc));
  return {};
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(error(rc));
}

Result<void> Statement::run() {
  for (;;) {
    VORN_TRY(r, step());
    if (!r) return {};
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string Statement::column_error(int column, std::string_view what) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return fmt::format("{} at index: {}, name: {}", what, column, name ? name : "?");
}

Result<std::int64_t> Statement::column_i64(int column) const {
  int type = sqlite3_column_type(stmt_, column);
  if (type != SQLITE_INTEGER)
    return std::unexpected(
        column_error(column, fmt::format("Invalid column type {}", type_name(type))));
  return sqlite3_column_int64(stmt_, column);
}

Result<std::optional<std::int64_t>> Statement::column_optional_i64(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::optional<std::int64_t>{};
  VORN_TRY(v, column_i64(column));
  return std::optional<std::int64_t>(v);
}

Result<double> Statement::column_f64(int column) const {
  int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(stmt_, column));
  if (type != SQLITE_FLOAT)
    return std::unexpected(
        column_error(column, fmt::format("Invalid column type {}", type_name(type))));
  return sqlite3_column_double(stmt_, column);
}

Result<std::string> Statement::column_text(int column) const {
  int type = sqlite3_column_type(stmt_, column);
  if (type != SQLITE_TEXT)
    return std::unexpected(
        column_error(column, fmt::format("Invalid column type {}", type_name(type))));
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  std::string text(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  if (!util::utf8::is_valid(text))
    return std::unexpected(column_error(column, "Invalid UTF-8 text"));
  return text;
}

Result<std::optional<std::string>> Statement::column_optional_text(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::optional<std::string>{};
  VORN_TRY(v, column_text(column));
  return std::optional<std::string>(std::move(v));
}

// ---- Database ----

Result<Database> Database::open(const std::filesystem::path& path, int flags, const char* vfs) {
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &handle, flags, vfs);
  if (rc != SQLITE_OK) {
    std::string message = handle ? error_text(handle, rc, nullptr) : sqlite3_errstr(rc);
    sqlite3_close_v2(handle);
    return std::unexpected(message);
  }
  sqlite3_extended_result_codes(handle, 0);
  return Database(handle);
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), watch_(std::move(other.watch_)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    if (db_) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
    watch_ = std::move(other.watch_);
  }
  return *this;
}

Database::~Database() {
  if (db_) sqlite3_close_v2(db_);
}

std::string Database::message() const {
  return db_ ? sqlite3_errmsg(db_) : "database closed";
}

std::string Database::error(int code) const {
  std::string text = error_text(db_, code, nullptr);
  if (watch_) watch_->note(code, text);
  return text;
}

std::optional<std::string> Database::take_damage() {
  if (!watch_) return std::nullopt;
  return std::exchange(watch_->first, std::nullopt);
}

Result<void> Database::exec(const char* sql) {
  if (!db_) return std::unexpected(message());
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string message = error_text(db_, rc, err);
    sqlite3_free(err);
    if (watch_) watch_->note(rc, message);
    return std::unexpected(message);
  }
  return {};
}

Result<void> Database::exec_retrying_busy(const char* sql, std::chrono::milliseconds budget) {
  using std::chrono::milliseconds;
  const auto deadline = std::chrono::steady_clock::now() + budget;
  VORN_TRY(own_timeout, query_i64("PRAGMA busy_timeout"));
  const milliseconds own{own_timeout.value_or(0)};
  auto left = [&] {
    return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(
                                         deadline - std::chrono::steady_clock::now()));
  };
  auto pause = milliseconds(1);
  Result<void> r;
  for (;;) {
    sqlite3_busy_timeout(db_, static_cast<int>(std::min(own, left()).count()));
    r = exec(sql);
    if (r || sqlite3_errcode(db_) != SQLITE_BUSY || left() < pause) break;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, milliseconds(50));
  }
  sqlite3_busy_timeout(db_, static_cast<int>(own.count()));
  return r;
}

Result<Statement> Database::prepare(std::string_view sql) {
  if (!db_) return std::unexpected(message());
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(error(rc));
  }
  return Statement(db_, stmt, watch_.get());
}

bool Database::in_transaction() const {
  return db_ && sqlite3_get_autocommit(db_) == 0;
}

bool Database::last_error_is_busy() const {
  return db_ && (sqlite3_errcode(db_) & 0xff) == SQLITE_BUSY;
}

void Database::keep_log_at_close() {
  if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void Database::close() {
  if (db_) sqlite3_close_v2(std::exchange(db_, nullptr));
}

CheckResult quick_check(Database& db) {
  CheckResult out;
  auto stmt = db.prepare("PRAGMA quick_check(1)");
  Result<bool> row = stmt ? stmt->step() : Result<bool>(std::unexpect, stmt.error());
  if (!row) {
    // Read at once: nothing has run on the connection since the failure.
    const int code = db.handle() ? sqlite3_errcode(db.handle()) & 0xff : SQLITE_MISUSE;
    const bool damage = code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
    out.verdict = damage ? Verdict::Damaged : Verdict::Undecided;
    out.detail = row.error();
    return out;
  }
  auto first = *row ? stmt->column_text(0) : Result<std::string>(std::string("ok"));
  if (!first) {
    out.detail = first.error();
    return out;
  }
  out.verdict = *first == "ok" ? Verdict::Whole : Verdict::Damaged;
  out.detail = *first;
  return out;
}

bool is_newer_format(std::string_view message) {
  constexpr std::string_view kSchema = "malformed database schema (";
  constexpr std::string_view kSyntax = "syntax error";
  if (message.starts_with(kSchema) && message.ends_with(kSyntax)) return true;
  return message == "unsupported file format";
}

// ---- Transaction ----

Result<Transaction> Transaction::begin_write(Database& db) {
  VORN_TRY_VOID(db.exec("BEGIN IMMEDIATE"));
  return Transaction(db);
}

Result<Transaction> Transaction::begin_read(Database& db) {
  VORN_TRY_VOID(db.exec("BEGIN"));
  return Transaction(db);
}

Result<void> Transaction::commit() {
  Database* db = std::exchange(db_, nullptr);
  if (!db) return std::unexpected(std::string("transaction already finished"));
  auto r = db->exec("COMMIT");
  if (!r && db->in_transaction()) db->exec("ROLLBACK");
  return r;
}

Transaction::~Transaction() {
  if (db_ && db_->in_transaction()) db_->exec("ROLLBACK");
}

}  // namespace vorn::db
