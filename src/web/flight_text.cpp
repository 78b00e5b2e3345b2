#include "web/flight_text.h"

#include "json/skip.h"
#include "json/unescape.h"

namespace vorn::web {
namespace {

constexpr std::string_view kMarker = "self.__next_f.push([1,";

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

}  // namespace

std::string collect_flight_text(std::string_view page) {
  std::string flight;
  std::size_t pos = 0;
  while (true) {
    const std::size_t found = page.find(kMarker, pos);
    if (found == std::string_view::npos) return flight;
    std::size_t i = found + kMarker.size();
    while (i < page.size() && is_ascii_space(page[i])) ++i;
    if (i >= page.size()) return flight;
    if (page[i] != '"') {
      pos = i + 1;
      continue;
    }
    if (i + 1 == page.size()) return flight;
    const std::size_t end = json::skip_string(page, i);
    // A literal without its closing quote never decodes, and nothing follows it.
    if (end == std::string_view::npos) return flight;
    // The literal adds its text and a line feed when it is one valid JSON string.
    const std::size_t start = flight.size();
    if (json::unescape_string(page, i + 1, flight))
      flight.push_back('\n');
    else
      flight.resize(start);
    pos = end;
  }
}

}  // namespace vorn::web
