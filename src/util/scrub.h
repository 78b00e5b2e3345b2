#pragma once
// Blanking a secret out of a text that may quote an address or an answer:
// libcurl and the servers it talks to echo request addresses, where the secret
// stands percent-encoded, and a server's JSON answer spells it escaped, so
// every spelling of it is matched, not just the raw one.
#include <string>
#include <string_view>

namespace vorn::util {

// `text` with each copy of `secret` replaced by "***". A copy may spell each
// byte of the secret raw, as "%XY" with hex digits of either case, a space
// also as '+' (the form encoding), and each character as a JSON string spells
// it (a server that quotes its own answer): "\/", "\"", "\\" and the other
// two-character escapes, "\uXXXX" of either case (a surrogate pair above
// U+FFFF), in any mixture. An empty secret changes nothing.
std::string scrub_secret(std::string_view text, std::string_view secret);

}  // namespace vorn::util
