#include "host/args.h"

#include <fmt/format.h>

#include "host/args_keys.h"

#include "json/strict_reader.h"

#include <cmath>
#include <limits>

namespace vorn::host {
namespace read {
namespace {

std::string invalid_type(const nlohmann::json& v, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_unexpected(v), expected);
}

std::string invalid_value(const nlohmann::json& v, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe_unexpected(v), expected);
}

}  // namespace

std::string describe_unexpected(const nlohmann::json& v) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::null: return "null";
    case T::boolean: return fmt::format("boolean `{}`", v.get<bool>());
    case T::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
    case T::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case T::number_float: return fmt::format("floating point `{}`", json::float_text(v.get<double>()));
    case T::string: return "string " + nlohmann::json(v.get<std::string>()).dump();
    case T::array: return "sequence";
    case T::object: return "map";
    case T::binary: return "byte array";
    case T::discarded: break;
  }
  return "unit value";
}

std::expected<std::string, std::string> text(const nlohmann::json& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  return v.get<std::string>();
}

std::expected<std::uint32_t, std::string> u32(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(invalid_value(v, "u32"));
    return static_cast<std::uint32_t>(n);
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < 0 || n > std::numeric_limits<std::uint32_t>::max())
      return std::unexpected(invalid_value(v, "u32"));
    return static_cast<std::uint32_t>(n);
  }
  return std::unexpected(invalid_type(v, "u32"));
}

std::expected<std::int64_t, std::string> i64(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::unexpected(invalid_value(v, "i64"));
    return static_cast<std::int64_t>(n);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::unexpected(invalid_type(v, "i64"));
}

std::expected<std::uint64_t, std::string> u64(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < 0) return std::unexpected(invalid_value(v, "u64"));
    return static_cast<std::uint64_t>(n);
  }
  return std::unexpected(invalid_type(v, "u64"));
}

std::expected<bool, std::string> boolean(const nlohmann::json& v) {
  if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
  return v.get<bool>();
}

}  // namespace read

namespace {
thread_local std::vector<std::string>* keys_read = nullptr;
}  // namespace

void record_arg_keys(std::vector<std::string>* sink) { keys_read = sink; }

std::string Args::invalid(std::string_view key, std::string_view message) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, message);
}

std::string Args::state_not_managed(std::string_view key) const {
  return fmt::format(
      "state not managed for field `{}` on command `{}`. You must call `.manage()` before using "
      "this command",
      key, command_);
}

std::expected<const nlohmann::json*, std::string> Args::lookup(std::string_view key,
                                                               bool required) const {
  if (keys_read) keys_read->emplace_back(key);
  if (!object_)
    return std::unexpected(invalid(
        key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes "
                         "payload",
                         command_, key)));
  const nlohmann::json* found = nullptr;
  if (object_->is_object()) {
    auto it = object_->find(std::string(key));
    if (it != object_->end()) found = &*it;
  }
  if (!found && required)
    return std::unexpected(
        invalid(key, fmt::format("command {} missing required key {}", command_, key)));
  if (found && found->is_null() && !required) return nullptr;
  return found;
}

namespace {

template <class T, class F>
std::expected<T, std::string> required(const Args& args, std::string_view key,
                                       const std::expected<const nlohmann::json*, std::string>& v,
                                       F reader) {
  if (!v) return std::unexpected(v.error());
  auto r = reader(**v);
  if (!r) return std::unexpected(args.invalid(key, r.error()));
  return *r;
}

template <class T, class F>
std::expected<std::optional<T>, std::string> optional(
    const Args& args, std::string_view key,
    const std::expected<const nlohmann::json*, std::string>& v, F reader) {
  if (!v) return std::unexpected(v.error());
  if (!*v) return std::optional<T>{};
  auto r = reader(**v);
  if (!r) return std::unexpected(args.invalid(key, r.error()));
  return std::optional<T>(*r);
}

}  // namespace

std::expected<std::string, std::string> Args::text(std::string_view key) const {
  return required<std::string>(*this, key, lookup(key, true), read::text);
}
std::expected<std::optional<std::string>, std::string> Args::optional_text(
    std::string_view key) const {
  return optional<std::string>(*this, key, lookup(key, false), read::text);
}
std::expected<std::uint32_t, std::string> Args::u32(std::string_view key) const {
  return required<std::uint32_t>(*this, key, lookup(key, true), read::u32);
}
std::expected<std::optional<std::uint32_t>, std::string> Args::optional_u32(
    std::string_view key) const {
  return optional<std::uint32_t>(*this, key, lookup(key, false), read::u32);
}
std::expected<std::int64_t, std::string> Args::i64(std::string_view key) const {
  return required<std::int64_t>(*this, key, lookup(key, true), read::i64);
}
std::expected<std::optional<std::int64_t>, std::string> Args::optional_i64(
    std::string_view key) const {
  return optional<std::int64_t>(*this, key, lookup(key, false), read::i64);
}
std::expected<std::uint64_t, std::string> Args::u64(std::string_view key) const {
  return required<std::uint64_t>(*this, key, lookup(key, true), read::u64);
}
std::expected<std::optional<std::uint64_t>, std::string> Args::optional_u64(
    std::string_view key) const {
  return optional<std::uint64_t>(*this, key, lookup(key, false), read::u64);
}

}  // namespace vorn::host
