#pragma once
// The standard reason phrase of an HTTP error status (400 to 599; "Not Found"
// for 404), as the outside sources' status errors name it. Taken from the code alone:
// a server's own status line is outside text and is not shown.
#include <string_view>

namespace vorn::net {

// Empty for a code without a standard phrase, and for codes below 400.
std::string_view reason_phrase(long status);

}  // namespace vorn::net
