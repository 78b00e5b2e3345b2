#include "web/flight_rows.h"

#include <string>

#include "json/parse.h"
#include "util/unicode_space.h"
#include "util/utf8.h"

namespace vorn::web {
namespace {

using Json = nlohmann::json;

// The rows are read with the program's depth-checked parser, numbers as nlohmann
// reads them: a row nested at the limit is no row, so every later recursive walk
// stays shallow. A later duplicate key overwrites the earlier value, and an
// object is a std::map: sorted bytewise.
std::string_view trim_leading_unicode_space(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto d = util::utf8::decode_at(s, i);
    if (!d.valid || !util::is_unicode_space(d.scalar)) break;
    i += d.length;
  }
  return s.substr(i);
}

void read_row(std::string_view line, std::vector<Json>& out) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view payload = trim_leading_unicode_space(line.substr(colon + 1));
  if (payload.empty() || (payload.front() != '[' && payload.front() != '{')) return;
  // Only JSON white space may follow the value.
  auto value = vorn::json::parse_plain(payload);
  if (!value) return;
  out.push_back(std::move(*value));
}

}  // namespace

std::vector<nlohmann::json> parse_flight_rows(std::string_view flight_text) {
  std::vector<Json> rows;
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
