#include "web/flight_rows.h"

#include <string>

#include "util/unicode_space.h"
#include "util/utf8.h"

namespace vorn::web {
namespace {

using nlohmann::json;

// nlohmann's own tree builder, refusing to open a level at the depth limit.
// The parser is iterative, so refusing here keeps every later recursive walk
// (and the tree's destruction) shallow. A later duplicate key overwrites the
// earlier value, and an object is a std::map: sorted bytewise.
class DepthLimitedBuilder {
 public:
  explicit DepthLimitedBuilder(json& root) : dom_(root, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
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
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  bool open() { return ++depth_ < kFlightRowMaxDepth; }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  int depth_ = 0;
};

std::string_view trim_leading_unicode_space(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto d = util::utf8::decode_at(s, i);
    if (!d.valid || !util::is_unicode_space(d.scalar)) break;
    i += d.length;
  }
  return s.substr(i);
}

void read_row(std::string_view line, std::vector<json>& out) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view payload = trim_leading_unicode_space(line.substr(colon + 1));
  if (payload.empty() || (payload.front() != '[' && payload.front() != '{')) return;
  json value;
  DepthLimitedBuilder builder(value);
  // strict: only JSON white space may follow the value.
  if (!json::sax_parse(payload.begin(), payload.end(), &builder, json::input_format_t::json, true))
    return;
  out.push_back(std::move(value));
}

}  // namespace

std::vector<nlohmann::json> parse_flight_rows(std::string_view flight_text) {
  std::vector<json> rows;
  std::size_t pos = 0;
  while (pos < flight_text.size()) {
    const std::size_t lf = flight_text.find('\n', pos);
    std::string_view line;
    if (lf == std::string_view::npos) {
      line = flight_text.substr(pos);
      pos = flight_text.size();
    } else {
      line = flight_text.substr(pos, lf - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos = lf + 1;
    }
    read_row(line, rows);
  }
  return rows;
}

}  // namespace vorn::web
