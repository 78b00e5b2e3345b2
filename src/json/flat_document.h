#pragma once
// A large JSON text read once into a flat list of nodes that point into the
// text: for documents that are read for a few fields and written back whole in
// sorted compact form (the catalogue caches), where building a tree of
// nlohmann::json values costs most of the time.
//
// It accepts exactly the texts nlohmann::json::parse accepts, except those it
// leaves to that parser (`read` gives nothing for them as for invalid text):
// integers beyond 64 bits, decimals beyond the range of a double, and nesting
// deeper than kMaxDepth, the nesting limit of json::parse less one (so a text
// it leaves for nesting is one that json::parse refuses as well).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/nesting.h"

namespace vorn::json {

class FlatDocument {
 public:
  static constexpr std::size_t kMaxDepth = kNestingLimit - 1;

  enum class Kind : std::uint8_t { Null, False, True, Integer, Decimal, String, Array, Object };

  // Nodes in document order. The children of an array or object start right
  // behind it; an object's children alternate key (a String node) and value.
  struct Node {
    Kind kind;
    bool escaped;        // a string with backslash escapes in its text
    std::uint32_t end;   // one past the node's last descendant: its next sibling
    std::uint32_t from;  // a number's token, a string's bytes between the quotes
    std::uint32_t size;
  };

  // Takes the text only when it reads it: on failure `text` is left as it was.
  static std::optional<FlatDocument> read(std::string&& text);

  const Node& node(std::size_t i) const { return nodes_[i]; }
  std::size_t root() const { return 0; }
  // The children of node i: for (auto c = first_child(i); c < n.end; c = node(c).end).
  static std::size_t first_child(std::size_t i) { return i + 1; }

  // The value of object i's member `key`, the last one where the key repeats
  // (as nlohmann::json keeps it); nothing when there is none.
  std::optional<std::size_t> member(std::size_t object, std::string_view key) const;
  // A String node's text, escapes decoded.
  std::string string_value(std::size_t i) const;
  // A node's raw text: a number's token, a string's bytes between its quotes.
  std::string_view raw(std::size_t i) const {
    return std::string_view(text_).substr(nodes_[i].from, nodes_[i].size);
  }

  // The document as nlohmann::json writes it back after parsing
  // (dump(-1, ' ', false)): no white space, object keys in ascending byte
  // order, the last of repeated keys kept, -0 as 0.
  std::string sorted_compact() const;

 private:
  friend class FlatReader;
  void append(std::string& out, std::size_t i) const;

  std::string text_;
  std::vector<Node> nodes_;
};

}  // namespace vorn::json
