#pragma once
// The one result type of the program: a value, or the error text that a
// command replies or a caller logs. VORN_TRY is the one early return.
#include <expected>
#include <string>
#include <utility>

namespace vorn {

template <class T>
using Result = std::expected<T, std::string>;

namespace util {
// The system's text for `err`, as "No such file or directory (os error 2)": how an
// errno reads in every Result's error; English under every locale
// (util::system_error_text).
std::string os_error_text(int err);
}  // namespace util

}  // namespace vorn

// Evaluates `expr` (any std::expected). On failure the enclosing function
// returns that error, unchanged, as its own; otherwise `var` holds the value.
// Works in handlers returning host::Reply, in functions returning any Result<T>,
// and for any other error type the enclosing function's result holds.
#define VORN_TRY(var, expr)                                                       \
  auto var##_vorn_try = (expr);                                                   \
  if (!var##_vorn_try) return std::unexpected(std::move(var##_vorn_try).error()); \
  auto var = std::move(*var##_vorn_try)

// As VORN_TRY where no value is kept (a Result<void>, or a value not needed).
#define VORN_TRY_VOID(expr)                                                         \
  do {                                                                              \
    auto vorn_try_void_ = (expr);                                                   \
    if (!vorn_try_void_) return std::unexpected(std::move(vorn_try_void_).error()); \
  } while (false)
