#pragma once
// ASCII case folding for fixed words (schemes, host names, phases, modes,
// lanes, log levels, process names), byte by byte and the same under every
// locale: std::tolower follows the C locale, which the desktop toolkit sets
// from the environment, and is undefined for a negative char.
#include <string>
#include <string_view>

namespace vorn::util {

// The bytes A-Z mapped to a-z; every other byte (non-ASCII and invalid UTF-8
// included) as it stands.
std::string ascii_lower(std::string_view s);
// The bytes a-z mapped to A-Z; every other byte as it stands.
std::string ascii_upper(std::string_view s);

}  // namespace vorn::util
