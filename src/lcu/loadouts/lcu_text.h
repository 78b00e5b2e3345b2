#pragma once
// A League-client GET whose body is wanted as text, for answers read by a
// strict reader (a parsed value has lost duplicate keys and number kinds).
#include <expected>
#include <string>
#include <string_view>

#include "lcu/client.h"

namespace vorn::lcu::loadouts {

// GET with the client's one retry; the body of a 2xx answer, else HttpStatus
// or the transport's error, as LcuClient::get_json gives them.
std::expected<std::string, error::LcuError> get_text(const client::LcuClient& client,
                                                     std::string_view path);

}  // namespace vorn::lcu::loadouts
