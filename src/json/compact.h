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

#include "util/result.h"

namespace vorn::json {

// Object keys come in the value's own order (declared order for ordered_json).
// A decimal that is not finite, which no strict read can give, is written null.
std::string compact_text(const nlohmann::ordered_json& value);
std::string compact_text(const nlohmann::json& value);

// As compact_text, but each maximal ill-formed UTF-8 subpart of a text (value
// or key) is written as U+FFFD, byte for byte as nlohmann's dump with its
// "replace" error handler writes it.
std::string compact_text_lossy(const nlohmann::ordered_json& value);
std::string compact_text_lossy(const nlohmann::json& value);

// As compact_text, but the first text (in writing order) that is not valid
// UTF-8 fails the write with nlohmann's message for it: "[json.exception.
// type_error.316] invalid UTF-8 byte at index I: 0xHH" (I counted from the
// text's first byte), or "... incomplete UTF-8 string; last byte: 0xHH" for a
// text that ends inside a character. Replies and stored records report it.
Result<std::string> compact_text_checked(const nlohmann::ordered_json& value);

// `text` as a JSON string, escaped as above, appended to `out`.
void append_quoted(std::string& out, std::string_view text);

}  // namespace vorn::json
