#pragma once
// The page data of a statistics-site page: the decoded flight chunks joined,
// each followed by "\n" (the shared reader in web/flight_text.h).
#include <string>
#include <string_view>

namespace vorn::modes::aram::mayhem::recommendations {

std::string collect_flight_text(std::string_view page);

}  // namespace vorn::modes::aram::mayhem::recommendations
