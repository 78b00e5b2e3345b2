/*
 * Turns one parsed JSON value into a C++ value or into an error text that tells what was found and
 * what was wanted. The readers test the JSON kind first and, for the bounded integers, the range
 * second. A wrong kind is reported through invalid_type and a number that does not fit through
 * invalid_value, both of which take their wording from describe. Kinds are not converted into each
 * other, except that f64 also takes integers.
 */
#include "json/value_read.h"

#include <fmt/format.h>

#include <limits>

#include "json/strict_reader.h"

namespace vorn::json::value {

std::string describe(const nlohmann::json& v) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::null:
      return "null";
    case T::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    case T::number_integer:
      return fmt::format("integer `{}`", v.get<std::int64_t>());
    case T::number_unsigned:
      return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case T::number_float:
      return fmt::format("floating point `{}`", float_text(v.get<double>()));
    case T::string:
      return "string " + json::quoted(v.get_ref<const std::string&>());
    case T::array:
      return "sequence";
    case T::object:
      return "map";
    case T::binary:
      return "byte array";
    case T::discarded:
      break;
  }
  // Reached for a discarded value, which has no JSON form to print.
  return "unit value";
}

std::string invalid_type(const nlohmann::json& v, std::string_view wanted) {
  return fmt::format("invalid type: {}, expected {}", describe(v), wanted);
}

std::string invalid_value(const nlohmann::json& v, std::string_view wanted) {
  return fmt::format("invalid value: {}, expected {}", describe(v), wanted);
}

Result<std::string> text(const nlohmann::json& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  return v.get<std::string>();
}

Result<std::uint32_t> u32(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > std::numeric_limits<std::uint32_t>::max())
      return std::unexpected(invalid_value(v, "u32"));
    return static_cast<std::uint32_t>(n);
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    // The limit widens to int64_t, so the comparison stays signed: 4294967295 passes, 4294967296
    // and -1 do not.
    if (n < 0 || n > std::numeric_limits<std::uint32_t>::max())
      return std::unexpected(invalid_value(v, "u32"));
    return static_cast<std::uint32_t>(n);
  }
  return std::unexpected(invalid_type(v, "u32"));
}

Result<std::int64_t> i64(const nlohmann::json& v) {
  // The unsigned test has to come first because is_number_integer is also true for unsigned
  // values. Read as int64_t, 18446744073709551615 would come back as -1 instead of being refused.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::unexpected(invalid_value(v, "i64"));
    return static_cast<std::int64_t>(n);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::unexpected(invalid_type(v, "i64"));
}

Result<std::uint64_t> u64(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < 0) return std::unexpected(invalid_value(v, "u64"));
    return static_cast<std::uint64_t>(n);
  }
  return std::unexpected(invalid_type(v, "u64"));
}

// Integers beyond 2^53 may be rounded to the nearest double.
Result<double> f64(const nlohmann::json& v) {
  if (!v.is_number()) return std::unexpected(invalid_type(v, "f64"));
  return v.get<double>();
}

Result<bool> boolean(const nlohmann::json& v) {
  if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
  return v.get<bool>();
}

}  // namespace vorn::json::value
