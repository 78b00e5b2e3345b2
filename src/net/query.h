#pragma once
// The query of a request address, as the League client and the content server
// read it: "name=value" pairs joined by "&", values percent-encoded.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::net {

using Query = std::vector<std::pair<std::string, std::string>>;

// Unreserved bytes (A-Z a-z 0-9 - . _ ~) copied, every other byte %XX (upper
// case): a query value, or one segment of a path.
std::string percent_encode(std::string_view value);

// `url` followed by "?" and the pairs in list order; `url` alone when there are none.
// Names are written as they stand.
std::string with_query(std::string url, const Query& query);

}  // namespace vorn::net
