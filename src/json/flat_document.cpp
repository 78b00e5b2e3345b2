/*
 * Reads JSON text into a flat vector of nodes and can write it back compact, with object keys
 * sorted. The reader makes one pass, pushing a container's node before those of its children and
 * closing it after them, so each node's `end` is the index just past its subtree. Lookup and
 * writing hop from sibling to sibling through `end`. Nodes hold offsets into the document's own
 * text, so text and nodes belong together, and the writer relies on checks the reader has made.
 */
#include "json/flat_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "json/compact.h"
#include "json/unescape.h"
#include "util/utf8.h"

namespace vorn::json {

namespace {

// JSON's four white space characters; std::isspace would also take vertical tab and form feed.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text of string node `n` of `text`, escapes decoded; the reader checked them.
std::string decode(std::string_view text, const FlatDocument::Node& n) {
  std::string out;
  out.reserve(n.size);
  (void)unescape_string(text, n.from, out);
  return out;
}

}  // namespace

// Recursive descent over the text, one node per value; any fault ends the read.
class FlatReader {
 public:
  // The view is taken here, so the document's text must be in place before the reader is built and
  // must not move while it works.
  explicit FlatReader(FlatDocument& doc) : doc_(doc), s_(doc.text_) {}

  bool read() {
    // Offsets and node indexes are stored in 32 bits. Each value takes at least one byte of text,
    // so this limit covers the node count too.
    if (s_.size() >= std::numeric_limits<std::uint32_t>::max()) return false;
    doc_.nodes_.reserve(s_.size() / 8 + 1);
    skip_space();
    if (!value(0)) return false;
    skip_space();
    // Anything but white space after the root value fails the read, as in "1 2".
    return pos_ == s_.size();
  }

 private:
  void skip_space() {
    while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
  }

  // Returns an index, not a pointer, since later pushes may reallocate the vector. The node's
  // `end` stays 0 until close().
  std::size_t push(FlatDocument::Kind kind, std::size_t from, std::size_t size,
                   bool escaped = false) {
    doc_.nodes_.push_back(
        {kind, escaped, 0, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(size)});
    return doc_.nodes_.size() - 1;
  }
  // Call once the node's last descendant is pushed; a scalar is closed at once. For [1,2] the
  // array is node 0 with end 3, and its elements are nodes 1 and 2 with ends 2 and 3.
  void close(std::size_t i) { doc_.nodes_[i].end = static_cast<std::uint32_t>(doc_.nodes_.size()); }

  bool literal(std::string_view word, FlatDocument::Kind kind) {
    // substr stops at the end of the text, so a cut-off "tru" compares unequal. What follows the
    // word is left to the caller, which refuses "truex" at the x.
    if (s_.substr(pos_, word.size()) != word) return false;
    close(push(kind, pos_, word.size()));
    pos_ += word.size();
    return true;
  }

  bool value(std::size_t depth) {
    if (pos_ >= s_.size()) return false;
    switch (s_[pos_]) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"':
        return string();
      case 't':
        return literal("true", FlatDocument::Kind::True);
      case 'f':
        return literal("false", FlatDocument::Kind::False);
      case 'n':
        return literal("null", FlatDocument::Kind::Null);
      default:
        return number();
    }
  }

  // An array or object: `element` reads one element (an object's member).
  template <class Element>
  bool container(FlatDocument::Kind kind, char closing, std::size_t depth, Element element) {
    // Bounds the recursion here, and in append(), which descends through the same nodes. Scalars
    // do not count: a root container has depth 1.
    if (depth > FlatDocument::kMaxDepth) return false;
    // A container's size stays 0; its extent is told by `end`.
    const auto self = push(kind, pos_, 0);
    ++pos_;
    skip_space();
    // The empty container is handled apart, because the loop demands an element each time round:
    // after the comma in "[1,]" the bracket is no value and the read fails.
    if (pos_ < s_.size() && s_[pos_] == closing) {
      ++pos_;
      close(self);
      return true;
    }
    for (;;) {
      skip_space();
      if (!element()) return false;
      skip_space();
      if (pos_ >= s_.size()) return false;
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] != closing) return false;
      ++pos_;
      close(self);
      return true;
    }
  }

  bool array(std::size_t depth) {
    return container(FlatDocument::Kind::Array, ']', depth, [&] { return value(depth); });
  }

  // A member becomes a key node at k directly followed by its value at k + 1, a layout that
  // member() and append() count on. Repeated keys are all kept here.
  bool object(std::size_t depth) {
    return container(FlatDocument::Kind::Object, '}', depth, [&] {
      if (pos_ >= s_.size() || s_[pos_] != '"' || !string()) return false;
      skip_space();
      if (pos_ >= s_.size() || s_[pos_] != ':') return false;
      ++pos_;
      skip_space();
      return value(depth);
    });
  }

  bool string() {
    // The span leaves out both quotes: "ab" at offset 0 gives from 1 and size 2.
    const std::size_t from = ++pos_;
    bool escaped = false;
    while (pos_ < s_.size()) {
      const auto c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        close(push(FlatDocument::Kind::String, from, pos_ - from, escaped));
        ++pos_;
        return true;
      }
      // Bare control characters are not allowed in JSON strings. Refusing them also lets append()
      // copy a string without escapes as it stands.
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const auto d = util::utf8::decode_at(s_, pos_);
        if (!d.valid) return false;
        pos_ += d.length;
        continue;
      }
      if (c == '\\') {
        escaped = true;
        // Steps over the whole escape, so the quote in \" does not end the string.
        if (!escape()) return false;
        continue;
      }
      ++pos_;
    }
    return false;
  }

  bool escape() {
    const auto e = read_escape(s_, pos_);
    if (!e) return false;
    pos_ = e->end;
    return true;
  }

  bool digits() {
    const std::size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  bool number() {
    const std::size_t from = pos_;
    if (s_[pos_] == '-') ++pos_;
    if (pos_ >= s_.size()) return false;
    // A leading zero stands alone: "01" reads as 0, and the caller then fails on the 1.
    if (s_[pos_] == '0') {
      ++pos_;
    } else if (s_[pos_] >= '1' && s_[pos_] <= '9') {
      digits();
    } else {
      return false;
    }
    bool decimal = false;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (!digits()) return false;
      decimal = true;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digits()) return false;
      decimal = true;
    }
    const char* first = s_.data() + from;
    const char* last = s_.data() + pos_;
    // Out of range: nlohmann reads these as decimals or infinities; left to it.
    if (decimal) {
      double d = 0;
      auto [end, ec] = std::from_chars(first, last, d);
      if (ec != std::errc() || end != last || !std::isfinite(d)) return false;
    } else if (*first == '-') {
      // Negative integers must fit int64 and others uint64: 18446744073709551615 is accepted, one
      // more is refused. The parsed value is dropped, as the node keeps only the span.
      std::int64_t v = 0;
      auto [end, ec] = std::from_chars(first, last, v);
      if (ec != std::errc() || end != last) return false;
    } else {
      std::uint64_t v = 0;
      auto [end, ec] = std::from_chars(first, last, v);
      if (ec != std::errc() || end != last) return false;
    }
    close(push(decimal ? FlatDocument::Kind::Decimal : FlatDocument::Kind::Integer, from,
               pos_ - from));
    return true;
  }

  FlatDocument& doc_;
  std::string_view s_;
  std::size_t pos_ = 0;
};

std::optional<FlatDocument> FlatDocument::read(std::string&& text) {
  FlatDocument doc;
  doc.text_ = std::move(text);
  if (FlatReader(doc).read()) return doc;
  // On failure the caller gets its text back and can read it another way; on success its string
  // has been moved from.
  text = std::move(doc.text_);
  return std::nullopt;
}

// `object` must be the index of an object node; the result is the index of the value. The scan
// does not stop at a match, so the last of repeated keys wins: {"a":1,"a":2} finds node 2, then
// node 4.
std::optional<std::size_t> FlatDocument::member(std::size_t object, std::string_view key) const {
  std::optional<std::size_t> found;
  const auto end = nodes_[object].end;
  for (std::size_t k = first_child(object); k < end; k = nodes_[k + 1].end) {
    const bool same = nodes_[k].escaped ? string_value(k) == key : raw(k) == key;
    if (same) found = k + 1;
  }
  return found;
}

std::string FlatDocument::string_value(std::size_t i) const {
  return nodes_[i].escaped ? decode(text_, nodes_[i]) : std::string(raw(i));
}

std::string FlatDocument::sorted_compact() const {
  std::string out;
  out.reserve(text_.size());
  append(out, root());
  return out;
}

void FlatDocument::append(std::string& out, std::size_t i) const {
  const Node& n = nodes_[i];
  switch (n.kind) {
    case Kind::Null:
      out += "null";
      return;
    case Kind::False:
      out += "false";
      return;
    case Kind::True:
      out += "true";
      return;
    case Kind::Integer:
      // Other integers are copied as written, since the grammar already rules out leading zeros
      // and plus signs.
      out += raw(i) == "-0" ? std::string_view("0") : raw(i);
      return;
    case Kind::Decimal: {
      // nlohmann's own number form, for the same double it would read.
      double d = 0;
      // The result needs no check: the reader accepted this span through the same conversion.
      std::from_chars(text_.data() + n.from, text_.data() + n.from + n.size, d);
      out += nlohmann::json(d).dump();
      return;
    }
    case Kind::String:
      if (n.escaped)
        append_quoted(out, decode(text_, nodes_[i]));
      else
        (out += '"').append(raw(i)) += '"';
      return;
    case Kind::Array: {
      out += '[';
      for (std::size_t c = first_child(i); c < n.end; c = nodes_[c].end) {
        if (c != first_child(i)) out += ',';
        append(out, c);
      }
      out += ']';
      return;
    }
    case Kind::Object: {
      // Keys decoded only where they hold escapes; the rest point into the
      // text and are written as they stand (they hold nothing to escape).
      struct Member {
        std::string_view key;
        std::size_t value;
        bool decoded;
      };
      // Owns the decoded keys that members view. A short string holds its characters inside
      // itself, so a reallocation would leave those views dangling.
      std::vector<std::string> decoded;
      std::vector<Member> members;
      members.reserve(16);
      for (std::size_t k = first_child(i); k < n.end; k = nodes_[k + 1].end) {
        if (nodes_[k].escaped) {
          decoded.reserve(n.end - i);  // never grows again: the views stay valid
          members.push_back({decoded.emplace_back(decode(text_, nodes_[k])), k + 1, true});
        } else {
          members.push_back({raw(k), k + 1, false});
        }
      }
      const auto by_key = [](const Member& a, const Member& b) { return a.key < b.key; };
      // Equal keys must stay in text order for the loop below to keep the last one, hence the
      // stable sort. Keys compare by bytes, so "B" comes before "a".
      if (!std::is_sorted(members.begin(), members.end(), by_key))
        std::stable_sort(members.begin(), members.end(), by_key);
      out += '{';
      bool first = true;
      // {"b":1,"a":2,"a":3} sorts to a, a, b; the first a is skipped, giving {"a":3,"b":1}.
      for (std::size_t m = 0; m < members.size(); ++m) {
        // Of repeated keys the last one in the text is kept.
        if (m + 1 < members.size() && members[m + 1].key == members[m].key) continue;
        if (!first) out += ',';
        first = false;
        if (members[m].decoded)
          append_quoted(out, members[m].key);
        else
          (out += '"').append(members[m].key) += '"';
        out += ':';
        append(out, members[m].value);
      }
      out += '}';
      return;
    }
  }
}

}  // namespace vorn::json
