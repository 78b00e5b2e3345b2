#include "json/compact.h"

#include <cmath>
#include <vector>

#include "json/strict_reader.h"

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

// Iterative, so a deep value cannot exhaust the stack: each frame is a
// container and the index of its next element.
template <class J>
void append_value(std::string& out, const J& root) {
  struct Frame {
    const J* value;
    typename J::const_iterator next;
  };
  auto scalar = [&out](const J& v) {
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
        append_quoted(out, v.template get_ref<const std::string&>());
        break;
      default:
        out += "null";  // binary and discarded values: none in the program's records
    }
  };
  auto open = [&out](const J& v, std::vector<Frame>& stack) {
    out += v.is_object() ? '{' : '[';
    stack.push_back(Frame{&v, v.cbegin()});
  };
  if (!root.is_structured()) {
    scalar(root);
    return;
  }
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
      append_quoted(out, it.key());
      out += ':';
    }
    const J& element = *it;
    if (element.is_structured())
      open(element, stack);  // may reallocate: `top` is not used after this
    else
      scalar(element);
  }
}

}  // namespace

std::string compact_text(const nlohmann::ordered_json& value) {
  std::string out;
  out.reserve(128);
  append_value(out, value);
  return out;
}

std::string compact_text(const nlohmann::json& value) {
  std::string out;
  out.reserve(128);
  append_value(out, value);
  return out;
}

}  // namespace vorn::json
