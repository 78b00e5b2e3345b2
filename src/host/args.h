#pragma once
// Reading a command's arguments and states, with the error texts the page sees:
//   invalid args `KEY` for command `CMD`: MESSAGE
// where MESSAGE is the reader's message ("command CMD missing required key KEY",
// "invalid type: string \"x\", expected u32", ...).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/app.h"
#include "util/result.h"

namespace vorn::host {

// A typed reader of one JSON value: the value or the reader's message.
template <class T>
using ValueReader = std::function<Result<T>(const nlohmann::json&)>;

class Args {
 public:
  // `object` is the call's argument object; nullptr means the call carried a
  // raw bytes payload instead of JSON.
  Args(std::string_view command, const nlohmann::json* object, App& app,
       std::string window = "main")
      : command_(command), object_(object), app_(app), window_(std::move(window)) {}

  App& app() const { return app_; }
  const std::string& command() const { return command_; }
  const std::string& window() const { return window_; }

  Result<std::string> text(std::string_view key) const;
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<std::uint32_t> u32(std::string_view key) const;
  Result<std::optional<std::uint32_t>> optional_u32(std::string_view key) const;
  Result<std::int64_t> i64(std::string_view key) const;
  Result<std::optional<std::int64_t>> optional_i64(std::string_view key) const;
  Result<std::uint64_t> u64(std::string_view key) const;
  Result<std::optional<std::uint64_t>> optional_u64(std::string_view key) const;

  // A required argument read by `reader` (records such as `cfg`).
  template <class T>
  Result<T> value(std::string_view key, const ValueReader<T>& reader) const {
    VORN_TRY(v, lookup(key, true));
    auto r = reader(*v);
    if (!r) return std::unexpected(invalid(key, r.error()));
    return r;
  }

  // A state of the registry, or the "state not managed" text naming `key`.
  template <class T>
  Result<std::shared_ptr<T>> state(std::string_view key) const {
    auto s = app_.states().try_get<T>();
    if (!s) return std::unexpected(state_not_managed(key));
    return s;
  }

  std::string invalid(std::string_view key, std::string_view message) const;
  std::string state_not_managed(std::string_view key) const;

 private:
  // The value under `key`: nullptr for absent/null (optional), or the error text.
  Result<const nlohmann::json*> lookup(std::string_view key, bool required) const;

  std::string command_;
  const nlohmann::json* object_;
  App& app_;
  std::string window_;
};

}  // namespace vorn::host
