#pragma once
// The nesting limit of every reader of JSON that the program did not write
// itself (League-client answers, the page's calls, the mirror, the statistics
// site, the content server, cache files). The readers are iterative or
// depth-counted, and the limit is checked while reading, so nothing deeper is
// ever built: every later recursive walk of a value (copy, dump, compare,
// destruction) stays shallow on any thread.
#include <string_view>

namespace vorn::json {

// Arrays and objects nested this many levels deep or more fail the read; 127
// levels are read.
inline constexpr int kNestingLimit = 128;

// How every reader's message for such a value starts; the place follows
// where the reader knows it.
inline constexpr std::string_view kTooDeep = "recursion limit exceeded";

}  // namespace vorn::json
