#pragma once
// The page data of the statistics site's server-rendered pages. The pages
// stream their data as script calls `self.__next_f.push([1,"..."])`; the
// decoded string literals of those calls, each followed by "\n", make up the
// flight text. Its lines are rows "id:payload"; parse_flight_rows reads the
// payloads that are JSON arrays or objects.
//
// Both functions are pure, never fail and may run on any thread.
#include <string>
#include <string_view>

namespace vorn::web {

// The flight text of `page` (text already repaired with util::utf8::to_lossy).
// A literal that is not one valid JSON string (a bad escape, an unpaired
// surrogate, a raw control character, no closing quote) adds nothing; a marker,
// white space or an opening quote at the very end of the page ends the scan.
std::string collect_flight_text(std::string_view page);

}  // namespace vorn::web
