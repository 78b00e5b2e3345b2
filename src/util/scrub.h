#pragma once
// Blanking a secret out of a text that may quote an address: libcurl and the
// servers it talks to echo request addresses, where the secret stands
// percent-encoded, so every spelling of it is matched, not just the raw one.
#include <string>
#include <string_view>

namespace vorn::util {

// `text` with each copy of `secret` replaced by "***". A copy may spell each
// byte of the secret raw, as "%XY" with hex digits of either case, and a space
// also as '+' (the form encoding), in any mixture. An empty secret changes
// nothing.
std::string scrub_secret(std::string_view text, std::string_view secret);

}  // namespace vorn::util
