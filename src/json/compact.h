#pragma once
// The compact JSON text of a value, as the program's own cache files and the
// replies made from them hold it: no white space; decimals in their shortest
// form that reads back, always with a fraction or an exponent (3.0, 12.5, 1e16,
// 1.5e-7: float_text); quotes, backslashes and control characters escaped
// (\b \f \n \r \t, else \u00xx), every other character as its UTF-8 bytes.
// nlohmann's own dump writes exponents as "1e+16", which the files must not hold.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace vorn::json {

// Object keys come in the value's own order (declared order for ordered_json).
// A decimal that is not finite, which no strict read can give, is written null.
std::string compact_text(const nlohmann::ordered_json& value);
std::string compact_text(const nlohmann::json& value);

// `text` as a JSON string, escaped as above, appended to `out`.
void append_quoted(std::string& out, std::string_view text);

}  // namespace vorn::json
