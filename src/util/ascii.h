#pragma once
// ASCII case folding for fixed words (schemes, host names, phases, modes,
// lanes, log levels, process names) and hex digits, byte by byte and the same
// under every locale: std::tolower and std::isxdigit follow the C locale, which
// the desktop toolkit sets from the environment, and are undefined for a
// negative char.
#include <string>
#include <string_view>

namespace vorn::util {

// The bytes A-Z mapped to a-z; every other byte (non-ASCII and invalid UTF-8
// included) as it stands.
std::string ascii_lower(std::string_view s);
// The bytes a-z mapped to A-Z; every other byte as it stands.
std::string ascii_upper(std::string_view s);

// The value of the hex digit `c` (0-9, a-f, A-F): 0 to 15; -1 for any other byte.
int hex_digit(char c);

}  // namespace vorn::util
