#include "json/parse.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "json/skip.h"

namespace vorn::json {
namespace {

using nlohmann::json;

// nlohmann's own tree builder, stopping the parse where a level would open at
// the nesting limit. nlohmann's parser keeps its levels on the heap, so
// stopping here is all it takes to keep the value shallow.
class Builder {
 public:
  Builder(json& root, bool minus_zero_as_float)
      : dom_(root, true), minus_zero_as_float_(minus_zero_as_float) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) {
    // Parsing from text, nlohmann gives "0" an unsigned integer and every other
    // integer without a leading minus too, so a signed integer 0 was written "-0".
    if (minus_zero_as_float_ && v == 0) return dom_.number_float(-0.0, "-0");
    return dom_.number_integer(v);
  }
  bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const std::string& s) {
    return dom_.number_float(v, s);
  }
  bool string(json::string_t& v) { return dom_.string(v); }
  bool binary(json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return open() && dom_.start_object(n); }
  bool key(json::string_t& k) { return dom_.key(k); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return open() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  // Throws nlohmann's parse error, as nlohmann::json::parse does.
  template <class Exception>
  bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
    return dom_.parse_error(at, token, e);
  }

 private:
  bool open() { return ++depth_ < kNestingLimit; }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  bool minus_zero_as_float_;
  int depth_ = 0;
};

// The text's first bracket outside strings that opens level kNestingLimit:
// where the builder stopped, since everything before it was read.
std::string too_deep_error(std::string_view text) {
  const std::size_t at = find_open_at_level(text, kNestingLimit);
  if (at == std::string_view::npos) return std::string(kTooDeep);
  const std::string_view before = text.substr(0, at);
  const std::size_t line_start = before.rfind('\n') + 1;  // npos + 1 is 0
  return fmt::format("{} at line {} column {}", kTooDeep,
                     std::count(before.begin(), before.end(), '\n') + 1, at - line_start + 1);
}

Result<json> parse_limited(std::string_view text, bool minus_zero_as_float) {
  json value;
  Builder builder(value, minus_zero_as_float);
  try {
    if (!json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true))
      return std::unexpected(too_deep_error(text));
  } catch (const json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  return value;
}

}  // namespace

Result<nlohmann::json> parse(std::string_view text) {
  return parse_limited(text, true);
}

Result<nlohmann::json> parse_plain(std::string_view text) {
  return parse_limited(text, false);
}

}  // namespace vorn::json
