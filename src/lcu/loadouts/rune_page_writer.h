#pragma once
// The program's rune page in the League client, one per page prefix: found by
// its name's prefix and overwritten, else created; then made current. Shared
// by every command that writes a rune page.
//
// Thread rule: writes are serialised within the program by one lock held from
// the read of the pages to the make-current PUT, so two writes at once cannot
// both find no page and each create one. Other programs' changes are not
// ordered against it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/client.h"
#include "util/result.h"

namespace vorn::lcu::loadouts {

inline constexpr std::string_view kPagePrefixStart = "VORN · ";
inline constexpr std::string_view kRiftPagePrefix = "VORN · 峡谷";
inline constexpr std::string_view kClassicPagePrefix = "VORN · 经典";
inline constexpr std::string_view kPageNameSeparator = " · ";

struct RunePage {
  std::string prefix;  // identifies the program's page among the client's pages
  std::string name;    // the full page name; begins with the prefix
  std::int64_t primary_style_id = 0;
  std::int64_t sub_style_id = 0;
  std::vector<std::int64_t> selected_perk_ids;
};

// Reads "/lol-perks/v1/pages", PUTs the first page whose name begins with the
// prefix (bytes) and whose id is a signed 64-bit integer, else POSTs a new
// one, then PUTs the page id (a bare number) to "/lol-perks/v1/currentpage".
// Returns the page name, or the failing step's text.
Result<std::string> write_rune_page(const client::LcuClient& client, const RunePage& page);

}  // namespace vorn::lcu::loadouts
