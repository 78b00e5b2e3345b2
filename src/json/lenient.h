#pragma once
// Lenient lookups in JSON read from outside (the League client's answers): a
// missing member, a member of another JSON type or a lookup in a non-object
// all count as absent, never as an exception. Parse such texts with
// json::parse, which keeps -0 out of the integers.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::json {

// The member `key` of `v`, or nullptr when `v` is no object or lacks it.
inline const nlohmann::json* member(const nlohmann::json& v, std::string_view key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

// The value at a pointer made of object keys only ("/gameData/queue/id"; ""
// is `v` itself), or nullptr where a step finds no object or no such key. No
// array indexes and no ~ escapes: a key is the text between two slashes.
inline const nlohmann::json* at(const nlohmann::json& v, std::string_view pointer) {
  const nlohmann::json* cur = &v;
  while (!pointer.empty()) {
    pointer.remove_prefix(1);  // the '/'
    const auto slash = pointer.find('/');
    cur = member(*cur, pointer.substr(0, slash));
    if (!cur) return nullptr;
    pointer = slash == std::string_view::npos ? std::string_view{} : pointer.substr(slash);
  }
  return cur;
}

// An integer: a number without fraction or exponent within the signed 64-bit range.
inline std::optional<std::int64_t> as_i64(const nlohmann::json* v) {
  if (!v) return std::nullopt;
  if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(u);
  }
  return std::nullopt;
}

// An unsigned integer: a number without sign, fraction or exponent.
inline std::optional<std::uint64_t> as_u64(const nlohmann::json* v) {
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer()) {
    auto i = v->get<std::int64_t>();
    if (i >= 0) return static_cast<std::uint64_t>(i);
  }
  return std::nullopt;
}

inline std::optional<std::string> as_text(const nlohmann::json* v) {
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

inline std::optional<bool> as_bool(const nlohmann::json* v) {
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

// Any JSON number as a double (integers converted).
inline std::optional<double> as_number(const nlohmann::json* v) {
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

// The integer at `pointer`, if there is one.
inline std::optional<std::int64_t> i64_at(const nlohmann::json& v, std::string_view pointer) {
  return as_i64(at(v, pointer));
}

inline std::int64_t i64_or_0(const nlohmann::json& v, std::string_view key) {
  return as_i64(member(v, key)).value_or(0);
}
inline std::string text_or_empty(const nlohmann::json& v, std::string_view key) {
  return as_text(member(v, key)).value_or(std::string());
}

}  // namespace vorn::json
