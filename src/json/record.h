#pragma once
// Records as tables. A record type R is described once, by one table that
// binds each JSON key to its member; that table drives the compact writer, the
// strict reader of stored texts and the reader of parsed command arguments, so
// the three can never disagree and no reader pairs keys with members by place.
//
// Describing a record, in the .cpp that owns it (found by argument-dependent
// lookup, so it lives in R's namespace):
//
//   const json::Record<RankQueueDto>& record_of(json::Tag<RankQueueDto>) {
//     using R = RankQueueDto;
//     static const json::Record<R> record("RankQueueDto", {
//         json::field<&R::tier>("tier"),
//         json::field<&R::lp>("lp"),
//         json::field<&R::wins>("wins", json::Optional),
//     });
//     return record;
//   }
//
// The contract of a table:
// - Members are written in table order, every one of them, always.
// - Required members must be present when reading; an Optional member that is
//   absent keeps the value R{} gives it (its default member initializer).
// - How a member is written and read follows from its C++ type (Codec below):
//   bool; std::uint32_t, std::int64_t, std::uint64_t (integers, no fraction or
//   exponent, -0 is no integer); double (any number); std::string;
//   std::optional<T> (null for no value); std::vector<T> (an array); another
//   described record (a nested object). A member of another type takes a codec
//   of its own as the second template argument of `field`.
// - Messages name the record "struct NAME" ("invalid type: null, expected
//   struct RankInfoDto"); a positional array missing a required value says
//   "invalid length N, expected struct NAME with M elements".
// - Form::ObjectOrArray lets the strict reader also take the positional form, a
//   JSON array of the values in table order (optional ones may be left off the
//   end). The argument reader always takes it, as command arguments may come so.
// - A record that is only written (a reply or an event payload that nothing
//   reads back) may hold members whose codec has `write` alone (std::uint16_t,
//   or a codec of its own); reading such a member fails with "`KEY` is only
//   written".
//
// Readers (json::read, json::read_text, json::read_value) and the writer
// (json::write) are the only entry points; each is a template over R.
#include <nlohmann/json.hpp>

#include <fmt/format.h>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/strict_reader.h"
#include "json/value_read.h"
#include "util/result.h"

namespace vorn::json {

using OrderedJson = nlohmann::ordered_json;

template <class R>
struct Tag {};

enum class Presence { Required, Optional };
inline constexpr Presence Required = Presence::Required;
inline constexpr Presence Optional = Presence::Optional;

enum class Form { Object, ObjectOrArray };

template <class R>
struct Member {
  std::string_view key;
  bool required;
  std::function<OrderedJson(const R&)> write;
  std::function<Result<void>(StrictReader&, R&)> read;
  std::function<Result<void>(const nlohmann::json&, R&)> read_value;
};

template <class R>
class Record {
 public:
  Record(std::string_view name, std::vector<Member<R>> members, Form form = Form::Object)
      : struct_name_("struct " + std::string(name)), members_(std::move(members)), form_(form) {
    keys_.reserve(members_.size());
    for (const auto& m : members_) keys_.push_back(Field{m.key, m.required});
  }

  // "struct NAME", as messages name the record.
  const std::string& struct_name() const { return struct_name_; }
  const std::vector<Member<R>>& members() const { return members_; }
  const std::vector<Field>& keys() const { return keys_; }
  bool accepts_array() const { return form_ == Form::ObjectOrArray; }

 private:
  std::string struct_name_;
  std::vector<Member<R>> members_;
  std::vector<Field> keys_;
  Form form_;
};

// A type with a table: record_of(Tag<R>) is found for it.
template <class R>
concept Described = requires {
  record_of(Tag<R>{});
};

template <class R>
const Record<R>& record_table() {
  return record_of(Tag<R>{});
}

// ---- codecs: how one C++ type is written and read ---------------------------

template <class T>
struct Codec;

template <>
struct Codec<bool> {
  static OrderedJson write(bool v) { return v; }
  static Result<bool> read(StrictReader& r) { return r.read_bool(); }
  static Result<bool> read_value(const nlohmann::json& v) { return value::boolean(v); }
};
template <>
struct Codec<std::uint32_t> {
  static OrderedJson write(std::uint32_t v) { return v; }
  static Result<std::uint32_t> read(StrictReader& r) { return r.read_u32(); }
  static Result<std::uint32_t> read_value(const nlohmann::json& v) { return value::u32(v); }
};
template <>
struct Codec<std::int64_t> {
  static OrderedJson write(std::int64_t v) { return v; }
  static Result<std::int64_t> read(StrictReader& r) { return r.read_i64(); }
  static Result<std::int64_t> read_value(const nlohmann::json& v) { return value::i64(v); }
};
template <>
struct Codec<std::uint64_t> {
  static OrderedJson write(std::uint64_t v) { return v; }
  static Result<std::uint64_t> read(StrictReader& r) { return r.read_u64(); }
  static Result<std::uint64_t> read_value(const nlohmann::json& v) { return value::u64(v); }
};
// Written only: no text the program reads holds one (the League client's port).
template <>
struct Codec<std::uint16_t> {
  static OrderedJson write(std::uint16_t v) { return v; }
};
template <>
struct Codec<double> {
  static OrderedJson write(double v) { return v; }
  static Result<double> read(StrictReader& r) { return r.read_f64(); }
  static Result<double> read_value(const nlohmann::json& v) { return value::f64(v); }
};
template <>
struct Codec<std::string> {
  static OrderedJson write(const std::string& v) { return v; }
  static Result<std::string> read(StrictReader& r) { return r.read_string(); }
  static Result<std::string> read_value(const nlohmann::json& v) { return value::text(v); }
};

// A codec that reads as well as writes.
template <class C>
concept ReadingCodec = requires(StrictReader& r, const nlohmann::json& v) {
  C::read(r);
  C::read_value(v);
};

template <class T>
struct Codec<std::optional<T>> {
  static OrderedJson write(const std::optional<T>& v) {
    return v ? Codec<T>::write(*v) : OrderedJson(nullptr);
  }
  static Result<std::optional<T>> read(StrictReader& r) requires ReadingCodec<Codec<T>> {
    VORN_TRY(null, r.read_null_if_next());
    if (null) return std::optional<T>{};
    VORN_TRY(v, Codec<T>::read(r));
    return std::optional<T>(std::move(v));
  }
  static Result<std::optional<T>> read_value(const nlohmann::json& v) requires
      ReadingCodec<Codec<T>> {
    if (v.is_null()) return std::optional<T>{};
    VORN_TRY(inner, Codec<T>::read_value(v));
    return std::optional<T>(std::move(inner));
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static OrderedJson write(const std::vector<T>& list) {
    OrderedJson out = OrderedJson::array();
    for (const auto& e : list) out.push_back(Codec<T>::write(e));
    return out;
  }
  static Result<std::vector<T>> read(StrictReader& r) requires ReadingCodec<Codec<T>> {
    return r.read_list_of<T>([](StrictReader& e) { return Codec<T>::read(e); });
  }
  static Result<std::vector<T>> read_value(const nlohmann::json& v) requires
      ReadingCodec<Codec<T>> {
    if (!v.is_array()) return std::unexpected(value::invalid_type(v, "a sequence"));
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& e : v) {
      VORN_TRY(one, Codec<T>::read_value(e));
      out.push_back(std::move(one));
    }
    return out;
  }
};

template <Described R>
struct Codec<R>;  // defined below, after the record readers

// ---- building tables ----------------------------------------------------------

namespace detail {
template <class M>
struct MemberPointer;
template <class C, class T>
struct MemberPointer<T C::*> {
  using Owner = C;
  using Type = T;
};
}  // namespace detail

// The member `M` (a pointer to a data member) under `key`.
template <auto M, class C = Codec<typename detail::MemberPointer<decltype(M)>::Type>>
Member<typename detail::MemberPointer<decltype(M)>::Owner> field(std::string_view key,
                                                                 Presence presence = Required) {
  using R = typename detail::MemberPointer<decltype(M)>::Owner;
  Member<R> member{
      key, presence == Required, [](const R& r) { return OrderedJson(C::write(r.*M)); }, {}, {}};
  if constexpr (ReadingCodec<C>) {
    member.read = [](StrictReader& reader, R& r) -> Result<void> {
      VORN_TRY(v, C::read(reader));
      r.*M = std::move(v);
      return {};
    };
    member.read_value = [](const nlohmann::json& value, R& r) -> Result<void> {
      VORN_TRY(v, C::read_value(value));
      r.*M = std::move(v);
      return {};
    };
  } else {
    member.read = [key](StrictReader&, R&) -> Result<void> {
      return std::unexpected(fmt::format("`{}` is only written", key));
    };
    member.read_value = [key](const nlohmann::json&, R&) -> Result<void> {
      return std::unexpected(fmt::format("`{}` is only written", key));
    };
  }
  return member;
}

// The members of `part`'s table as members of the enclosing record W, for a
// record written flat with the keys of its parts (config.json).
template <class W, class P>
std::vector<Member<W>> embed(P W::*part, const Record<P>& table) {
  std::vector<Member<W>> out;
  for (const auto& m : table.members()) {
    out.push_back(Member<W>{
        m.key, m.required, [write = m.write, part](const W& w) { return write(w.*part); },
        [read = m.read, part](StrictReader& r, W& w) { return read(r, w.*part); },
        [read = m.read_value, part](const nlohmann::json& v, W& w) { return read(v, w.*part); }});
  }
  return out;
}

// ---- the writer and the readers -----------------------------------------------

// `record` as a JSON object with every member, in table order.
template <class R>
OrderedJson write(const R& record, const Record<R>& table = record_table<R>()) {
  OrderedJson out = OrderedJson::object();
  for (const auto& m : table.members()) out[std::string(m.key)] = m.write(record);
  return out;
}

// One record at the reader's place; the reader stands just behind it afterwards.
template <class R>
Result<R> read(StrictReader& reader, const Record<R>& table = record_table<R>()) {
  R record{};
  const auto& members = table.members();
  VORN_TRY_VOID(reader.read_record(
      table.struct_name(), table.keys(),
      [&](std::size_t i) { return members[i].read(reader, record); }, table.accepts_array()));
  return record;
}

// One whole text holding one record and nothing but white space around it.
template <class R>
Result<R> read_text(std::string_view text, const Record<R>& table = record_table<R>()) {
  return read_whole<R>(text, [&](StrictReader& r) { return read<R>(r, table); });
}

// A parsed value (a command argument): an object by key, its members examined
// in ascending byte order of their keys (nlohmann::json's order) and the first
// bad one reported, then the first missing required key in table order; or an
// array by position. Messages carry no place.
template <class R>
Result<R> read_value(const nlohmann::json& value, const Record<R>& table = record_table<R>()) {
  const auto& members = table.members();
  R record{};
  if (value.is_object()) {
    std::vector<bool> seen(members.size(), false);
    for (const auto& [key, v] : value.items()) {
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].key != key) continue;
        VORN_TRY_VOID(members[i].read_value(v, record));
        seen[i] = true;
        break;
      }
    }
    for (std::size_t i = 0; i < members.size(); ++i)
      if (members[i].required && !seen[i])
        return std::unexpected(fmt::format("missing field `{}`", members[i].key));
    return record;
  }
  if (value.is_array()) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i < value.size()) {
        VORN_TRY_VOID(members[i].read_value(value[i], record));
      } else if (members[i].required) {
        return std::unexpected(fmt::format("invalid length {}, expected {} with {} elements", i,
                                           table.struct_name(), members.size()));
      }
    }
    if (value.size() > members.size())
      return std::unexpected(
          fmt::format("invalid length {}, expected fewer elements in array", value.size()));
    return record;
  }
  return std::unexpected(value::invalid_type(value, table.struct_name()));
}

template <Described R>
struct Codec<R> {
  static OrderedJson write(const R& v) { return json::write(v); }
  static Result<R> read(StrictReader& r) { return json::read<R>(r); }
  static Result<R> read_value(const nlohmann::json& v) { return json::read_value<R>(v); }
};

}  // namespace vorn::json
