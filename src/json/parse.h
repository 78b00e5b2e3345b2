#pragma once
// The one parser of JSON texts read leniently (the League client's answers, the
// page's calls, stored id lists). It is nlohmann's, with two corrections:
// - A number written "-0" (no fraction, no exponent) is held as the
//   floating-point -0.0, because -0 is no integer. nlohmann would keep it as
//   the signed integer 0, and every integer reader would then take it for 0.
// - Arrays and objects nested json::kNestingLimit (128) levels deep or more
//   fail the parse with "recursion limit exceeded at line L column C", where C
//   is the column (from 1) of the bracket that opens the 128th level. The
//   limit is checked while reading: no deeper value is ever built.
// Numbers are read without the C locale. Any thread.
#include <nlohmann/json.hpp>

#include <string_view>

#include "json/nesting.h"
#include "util/result.h"

namespace vorn::json {

// The value, or the parser's message when `text` is not one JSON value.
Result<nlohmann::json> parse(std::string_view text);

// As parse, but numbers as nlohmann reads them ("-0" the integer 0): for
// documents written back as they came (the catalogue and recommendation
// caches), whose compact form writes that 0 as "0".
Result<nlohmann::json> parse_plain(std::string_view text);

}  // namespace vorn::json
