#pragma once
// The one parser of JSON texts read leniently (the League client's answers, the
// page's calls, stored id lists). It is nlohmann's, with one correction: a
// number written "-0" (no fraction, no exponent) is held as the floating-point
// -0.0, because -0 is no integer. nlohmann would keep it as the signed integer
// 0, and every integer reader would then take it for 0. Numbers are read
// without the C locale.
#include <nlohmann/json.hpp>

#include <string_view>

#include "util/result.h"

namespace vorn::json {

// The value, or the parser's message when `text` is not one JSON value.
Result<nlohmann::json> parse(std::string_view text);

}  // namespace vorn::json
