#pragma once
// The rows of a flight text (see flight_text.h), each payload parsed as one
// JSON value. Objects hold their members sorted by key (bytewise); a key given
// twice keeps its later value; numbers keep their kind (unsigned, negative
// integer, floating point). Pure; never fails; any thread.
#include <nlohmann/json.hpp>

#include <string_view>
#include <vector>

namespace vorn::web {

// One value per line whose text after the first colon (leading Unicode white
// space removed) starts with "[" or "{" and is exactly one JSON value, in line
// order. Other lines are skipped. A value nested json::kNestingLimit levels deep
// is no row: the limit is checked while reading, so nothing deeper is ever built.
std::vector<nlohmann::json> parse_flight_rows(std::string_view flight_text);

}  // namespace vorn::web
