#pragma once
// A command's outcome as the page receives it: compact JSON text on success,
// or the error text on failure.
#include <nlohmann/json.hpp>

#include <expected>
#include <string>

#include "util/result.h"

namespace vorn::host {

using Reply = Result<std::string>;

// Compact JSON of `value`; a value the writer cannot encode (invalid UTF-8)
// becomes a failure with the writer's message.
Reply reply_json(const nlohmann::ordered_json& value);
inline Reply reply_null() {
  return std::string("null");
}
inline Reply reply_error(std::string text) {
  return std::unexpected(std::move(text));
}

// Turns an expected record into a reply with its to_json.
template <class T>
Reply reply_from(const Result<T>& result) {
  if (!result) return std::unexpected(result.error());
  return reply_json(nlohmann::ordered_json(*result));
}
inline Reply reply_from(const Result<void>& result) {
  if (!result) return std::unexpected(result.error());
  return reply_null();
}

}  // namespace vorn::host
