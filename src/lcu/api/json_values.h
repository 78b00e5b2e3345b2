#pragma once
// Defensive lookups in the League client's JSON answers: a missing member, a
// member of another JSON type or a lookup in a non-object all count as absent,
// never as an exception.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::lcu::api {

// The member `key` of `v`, or nullptr when `v` is no object or lacks it.
inline const nlohmann::json* member(const nlohmann::json& v, std::string_view key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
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

// a + b, held at the ends of the 64-bit range instead of overflowing.
inline std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

inline std::int64_t i64_or_0(const nlohmann::json& v, std::string_view key) {
  return as_i64(member(v, key)).value_or(0);
}
inline std::string text_or_empty(const nlohmann::json& v, std::string_view key) {
  return as_text(member(v, key)).value_or(std::string());
}

}  // namespace vorn::lcu::api
