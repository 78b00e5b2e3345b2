#pragma once
// ASCII case folding for the League client's fixed words (phases, modes,
// process names): only the letters A-Z and a-z change.
#include <string>
#include <string_view>

namespace vorn::lcu::text {

// ASCII letters a-z to A-Z (or back); other bytes unchanged.
std::string ascii_upper(std::string_view s);
std::string ascii_lower(std::string_view s);

}  // namespace vorn::lcu::text
