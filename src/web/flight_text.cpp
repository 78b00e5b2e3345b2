#include "web/flight_text.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "json/skip.h"
#include "util/utf8.h"

namespace vorn::web {
namespace {

constexpr std::string_view kMarker = "self.__next_f.push([1,";

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::optional<std::uint32_t> hex4(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return std::nullopt;
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const char c = s[at + k];
    v <<= 4;
    if (c >= '0' && c <= '9') {
      v |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      v |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      v |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return v;
}

// Appends the content of `body` (a string literal without its quotes) decoded
// as a JSON string to `out`; on failure `out` is cut back to where it was.
bool append_decoded(std::string_view body, std::string& out) {
  const std::size_t start = out.size();
  auto fail = [&] {
    out.resize(start);
    return false;
  };
  std::size_t i = 0;
  while (i < body.size()) {
    std::size_t run = i;
    while (run < body.size() && body[run] != '\\' && static_cast<unsigned char>(body[run]) >= 0x20)
      ++run;
    out.append(body.substr(i, run - i));
    i = run;
    if (i == body.size()) break;
    if (body[i] != '\\') return fail();  // a raw control character
    if (i + 1 == body.size()) return fail();
    const char e = body[i + 1];
    i += 2;
    switch (e) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '/':
        out.push_back('/');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        auto unit = hex4(body, i);
        if (!unit) return fail();
        i += 4;
        char32_t c = *unit;
        if (c >= 0xDC00 && c <= 0xDFFF) return fail();  // a low half alone
        if (c >= 0xD800 && c <= 0xDBFF) {
          if (i + 1 >= body.size() || body[i] != '\\' || body[i + 1] != 'u') return fail();
          auto low = hex4(body, i + 2);
          if (!low || *low < 0xDC00 || *low > 0xDFFF) return fail();
          i += 6;
          c = 0x10000 + ((c - 0xD800) << 10) + (*low - 0xDC00);
        }
        util::utf8::append(out, c);
        break;
      }
      default:
        return fail();
    }
  }
  return true;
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
    if (append_decoded(page.substr(i + 1, end - i - 2), flight)) flight.push_back('\n');
    pos = end;
  }
}

}  // namespace vorn::web
