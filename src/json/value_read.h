#pragma once
// Typed reads of one already parsed JSON value (a command's arguments), with
// the messages of the strict reader but without a place:
//   invalid type: string "x", expected u32
//   invalid value: integer `-1`, expected u32
// A number written with a fraction or an exponent is a floating-point value
// even when whole, and so is -0 (see json/parse.h).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vorn::json::value {

// What a message calls the value: null, boolean `true`, integer `-1`,
// floating point `1.5`, string "x", sequence, map.
std::string describe(const nlohmann::json& v);
std::string invalid_type(const nlohmann::json& v, std::string_view wanted);
std::string invalid_value(const nlohmann::json& v, std::string_view wanted);

Result<std::string> text(const nlohmann::json& v);
Result<std::uint32_t> u32(const nlohmann::json& v);
Result<std::int64_t> i64(const nlohmann::json& v);
Result<std::uint64_t> u64(const nlohmann::json& v);
Result<double> f64(const nlohmann::json& v);
Result<bool> boolean(const nlohmann::json& v);

}  // namespace vorn::json::value
