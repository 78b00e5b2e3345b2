#pragma once
// Strict reading of the program's own JSON records (database columns and cache
// files). Keys match exactly; unknown keys are read over; a known key given
// twice, a value of the wrong kind, a missing required key or anything but
// white space behind the record fails the whole read. Every failure is one
// text: the message, " at line L column C", where C counts the bytes from the
// start of the line to the place where reading stopped, e.g.
//   invalid type: null, expected struct RankInfoDto at line 1 column 4
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace vorn::json {

using vorn::Result;

struct Field {
  std::string_view key;
  bool required;
};

class StrictReader {
 public:
  explicit StrictReader(std::string_view text) : text_(text) {}

  // Values of one kind; the reader stands just behind the value afterwards.
  Result<std::string> read_string();
  Result<std::int64_t> read_i64();
  Result<std::uint64_t> read_u64();
  Result<std::uint32_t> read_u32();
  Result<double> read_f64();
  Result<bool> read_bool();
  // Reads a null that stands next and gives true; gives false, reading nothing,
  // when any other value (or the end) stands there.
  Result<bool> read_null_if_next();

  // Any one value, checked but not decoded: its text as it stands (for stored
  // values kept unchanged, parsed afterwards by the caller).
  Result<std::string_view> read_raw_value();

  // A JSON object whose members `read_member` reads one by one, with the
  // reader standing at the member's value. Keys are handed over as they come,
  // repeats included; the caller decides what a repeat means.
  Result<void> read_map(
      const std::function<Result<void>(std::string key, StrictReader&)>& read_member);

  // A JSON array whose elements `read_element` reads one by one.
  Result<void> read_list(const std::function<Result<void>(StrictReader&)>& read_element);

  template <class T>
  Result<std::vector<T>> read_list_of(const std::function<Result<T>(StrictReader&)>& read_one) {
    std::vector<T> out;
    VORN_TRY_VOID(read_list([&](StrictReader& r) -> Result<void> {
      VORN_TRY(v, read_one(r));
      out.push_back(std::move(v));
      return {};
    }));
    return out;
  }

  // A record named `name` (e.g. "struct RankQueueDto") with `fields` in field
  // order. For each member of a known key `read_field(i)` reads its value (the
  // reader stands at the value); unknown keys are read over and may repeat.
  // After the object closes, the first absent required field, in field order,
  // fails the read. With `accept_array` a JSON array of the values in field order
  // stands for the object as well; it may leave optional fields off its end (a
  // missing required one fails with "invalid length N, expected NAME with M
  // elements") and may not hold more values than fields. Returns which fields
  // were present, so the caller can fill defaults (json/record.h does).
  Result<std::vector<bool>> read_record(std::string_view name, std::span<const Field> fields,
                                        const std::function<Result<void>(std::size_t)>& read_field,
                                        bool accept_array = false);

  // After the top-level value: only white space may follow.
  Result<void> finish();

  // `message` + " at line L column C" for the current place.
  std::string error_here(std::string_view message) const { return error_at(message, pos_); }

 private:
  struct Number {
    enum Kind { Unsigned, Signed, Float } kind;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double d = 0;
  };

  std::string error_at(std::string_view message, std::size_t index) const;
  std::string peek_error(std::string_view message) const;
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  void skip_ws();
  Result<void> parse_ident(std::string_view rest);
  Result<std::string> parse_str();  // after the opening quote
  Result<Number> parse_number(bool positive);
  Result<Number> read_number(
      std::string_view wanted);  // after a leading '-', or at the first digit
  // The "invalid type: FOUND, expected WANTED" text for the value at hand.
  Result<std::string> invalid_type(std::string_view wanted);
  Result<void> skip_value(int depth);
  // Steps into the array or object that stands next (`open` is '[' or '{';
  // `what` names it in the type error), counting the depth.
  Result<void> open_container(char open, const char* what);
  Result<bool> next_element(bool& first);
  Result<std::optional<std::string>> next_key(bool& first);
  Result<void> expect_colon();
  Result<void> end_list();
  Result<std::vector<bool>> read_positional(
      std::string_view name, std::span<const Field> fields,
      const std::function<Result<void>(std::size_t)>& read_field);

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

// An unexpected float as error messages write it: shortest digits, plain with a
// decimal point for exponents -5 to 15 ("3.0", "-0.0", "0.0001"), else "1e16", "1.5e-7".
std::string float_text(double value);
// A text as the messages of every JSON read name it (a record's or a command
// argument's): in double quotes, the quote and the backslash escaped, \n \r \t
// and \0 by name, every other byte below 0x20 and 0x7F as \u{hex} (lower-case,
// no leading zeros: \u{1}, \u{1f}); all else as it stands.
std::string quoted(std::string_view text);

// Reads one whole text with `read_one`, then checks that nothing but white
// space follows.
template <class T>
Result<T> read_whole(std::string_view text,
                     const std::function<Result<T>(StrictReader&)>& read_one) {
  StrictReader reader(text);
  VORN_TRY(v, read_one(reader));
  VORN_TRY_VOID(reader.finish());
  return v;
}

}  // namespace vorn::json
