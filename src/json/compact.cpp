#include "json/compact.h"

#include <fmt/format.h>

#include <cmath>
#include <vector>

#include "json/strict_reader.h"
#include "util/utf8.h"

namespace vorn::json {

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Runs that need no escape go in whole; most texts are one run.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text, run);
  out += '"';
}

namespace {

// What becomes of a text that is not valid UTF-8.
enum class BadText {
  Raw,      // its bytes as they stand
  Replace,  // each maximal ill-formed subpart as U+FFFD
  Fail,     // the write fails with nlohmann's message
};

// nlohmann's message for the first ill-formed place of `text`: it rejects at
// the byte that no well-formed character can continue with, which is the byte
// after the maximal subpart when that subpart began with a lead byte.
std::string bad_utf8_message(std::string_view text, std::size_t at, const util::utf8::Decoded& d) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const bool begins_character = lead >= 0xC2 && lead <= 0xF4;
  const std::size_t reject = begins_character ? at + d.length : at;
  if (reject >= text.size())
    return fmt::format(
        "[json.exception.type_error.316] incomplete UTF-8 string; last byte: 0x{:02X}",
        static_cast<unsigned char>(text.back()));
  return fmt::format("[json.exception.type_error.316] invalid UTF-8 byte at index {}: 0x{:02X}",
                     reject, static_cast<unsigned char>(text[reject]));
}

// Appends `text` quoted; false (and `failure` set) when BadText::Fail meets an
// ill-formed place.
bool append_text(std::string& out, std::string_view text, BadText bad, std::string& failure) {
  if (bad == BadText::Replace && !util::utf8::is_valid(text)) {
    append_quoted(out, util::utf8::to_lossy(text));
    return true;
  }
  if (bad == BadText::Fail) {
    for (std::size_t i = 0; i < text.size();) {
      const auto d = util::utf8::decode_at(text, i);
      if (!d.valid) {
        failure = bad_utf8_message(text, i, d);
        return false;
      }
      i += d.length;
    }
  }
  append_quoted(out, text);
  return true;
}

// Iterative, so a deep value cannot exhaust the stack: each frame is a
// container and the index of its next element. False when a text failed.
template <class J>
bool append_value(std::string& out, const J& root, BadText bad, std::string& failure) {
  struct Frame {
    const J* value;
    typename J::const_iterator next;
  };
  auto scalar = [&](const J& v) {
    switch (v.type()) {
      case nlohmann::json::value_t::null:
        out += "null";
        break;
      case nlohmann::json::value_t::boolean:
        out += v.template get<bool>() ? "true" : "false";
        break;
      case nlohmann::json::value_t::number_integer:
        out += std::to_string(v.template get<std::int64_t>());
        break;
      case nlohmann::json::value_t::number_unsigned:
        out += std::to_string(v.template get<std::uint64_t>());
        break;
      case nlohmann::json::value_t::number_float: {
        const double d = v.template get<double>();
        out += std::isfinite(d) ? float_text(d) : "null";
        break;
      }
      case nlohmann::json::value_t::string:
        return append_text(out, v.template get_ref<const std::string&>(), bad, failure);
      default:
        out += "null";  // binary and discarded values: none in the program's records
    }
    return true;
  };
  auto open = [&out](const J& v, std::vector<Frame>& stack) {
    out += v.is_object() ? '{' : '[';
    stack.push_back(Frame{&v, v.cbegin()});
  };
  if (!root.is_structured()) return scalar(root);
  std::vector<Frame> stack;
  open(root, stack);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.value->cend()) {
      out += top.value->is_object() ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (top.next != top.value->cbegin()) out += ',';
    auto it = top.next++;
    if (top.value->is_object()) {
      if (!append_text(out, it.key(), bad, failure)) return false;
      out += ':';
    }
    const J& element = *it;
    if (element.is_structured())
      open(element, stack);  // may reallocate: `top` is not used after this
    else if (!scalar(element))
      return false;
  }
  return true;
}

template <class J>
std::string written(const J& value, BadText bad) {
  std::string out;
  out.reserve(128);
  std::string unused;
  append_value(out, value, bad, unused);
  return out;
}

}  // namespace

std::string compact_text(const nlohmann::ordered_json& value) {
  return written(value, BadText::Raw);
}

std::string compact_text(const nlohmann::json& value) {
  return written(value, BadText::Raw);
}

std::string compact_text_lossy(const nlohmann::ordered_json& value) {
  return written(value, BadText::Replace);
}

std::string compact_text_lossy(const nlohmann::json& value) {
  return written(value, BadText::Replace);
}

Result<std::string> compact_text_checked(const nlohmann::ordered_json& value) {
  std::string out;
  out.reserve(128);
  std::string failure;
  if (!append_value(out, value, BadText::Fail, failure)) return std::unexpected(std::move(failure));
  return out;
}

}  // namespace vorn::json
